#pragma once

// Which screen the notch panel sits on, as the person chose it: the primary screen (the default), the
// screen with the pointer, or one screen by the name the window system gives it. A named screen that is
// not connected is no screen at all, so the panel uses the primary one until it is back. Persisted as
// its raw value: "primary", "pointer", or "named:" followed by the screen's name.

#include <QMetaType>
#include <QString>

class QDebug;

namespace tidewick {

struct PanelScreenChoice
{
    enum class Kind
    {
        primary,
        pointer,
        named
    };

    Kind kind = Kind::primary;
    /// The chosen screen's name; empty unless `kind` is named.
    QString screenName;

    static PanelScreenChoice primary() { return {}; }
    static PanelScreenChoice pointer() { return {Kind::pointer, {}}; }
    /// The screen called `name`; a blank name is the primary screen.
    static PanelScreenChoice named(const QString& name);

    bool operator==(const PanelScreenChoice&) const = default;
};

/// The persisted form of `choice`.
QString rawValue(const PanelScreenChoice& choice);

/// The choice stored as `raw`; any text that is not a choice reads as the primary screen.
PanelScreenChoice panelScreenChoiceFromRawValue(const QString& raw);

/// Writes the raw value, for readable debug output.
QDebug operator<<(QDebug debug, const PanelScreenChoice& choice);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::PanelScreenChoice)
