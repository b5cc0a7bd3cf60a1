#pragma once

// One item of a menu as a dbusmenu layout describes it (id, properties, children), read back from the
// wire so tests see exactly what a tray host would show.

#include <QList>
#include <QString>
#include <QVariantMap>

class QDBusArgument;

namespace tidewick::test {

struct DBusMenuNode
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuNode> children;

    /// The "label" property as shown (mnemonic underscores are left in).
    QString label() const;
    /// The "enabled" property; items are enabled unless it says otherwise.
    bool isEnabled() const;
    /// The "visible" property; items are visible unless it says otherwise.
    bool isVisible() const;
    /// Whether the "type" property makes this a separator.
    bool isSeparator() const;
    /// The "toggle-type" property: "checkmark", "radio" or empty.
    QString toggleType() const;
    /// The "toggle-state" property: 1 on, 0 off, -1 when absent.
    int toggleState() const;
    /// The "shortcut" property, each key combination joined with "+", e.g. "Control+P"; empty when none.
    QString shortcut() const;

    /// Reads a (ia{sv}av) structure, children included.
    static DBusMenuNode fromArgument(const QDBusArgument& argument);
};

} // namespace tidewick::test
