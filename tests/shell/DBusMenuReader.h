#pragma once

// Talks to a published tray item the way a tray host does, over its own connection to the session bus:
// finds the item's menu, reads its layout, announces that it is about to open and clicks items. Waiting
// for the answers keeps the main thread's event loop running, since that is where Qt answers them.

#include "DBusMenuNode.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tidewick::test {

class DBusMenuReader
{
public:
    /// A reader for the item at "bus-name/object-path", as the watcher look-alike records it.
    explicit DBusMenuReader(const QString& item);
    ~DBusMenuReader();
    DBusMenuReader(const DBusMenuReader&) = delete;
    DBusMenuReader& operator=(const DBusMenuReader&) = delete;

    /// The item's "Menu" property, e.g. "/MenuBar"; empty when it cannot be read.
    QString menuPath();
    /// The whole menu from the root down, or nothing (with the reason in lastError()) on failure.
    std::optional<DBusMenuNode> layout();
    /// Tells the item that the menu `id` (0: the root) is about to open, as a host does before showing it.
    bool aboutToShow(int id = 0);
    /// Clicks the item `id`.
    bool click(int id);
    /// What went wrong last.
    QString lastError() const { return m_lastError; }

private:
    std::optional<QDBusMessage> call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments);

    QString m_connectionName;
    QDBusConnection m_connection;
    QString m_service;
    QString m_itemPath;
    QString m_menuPath;
    QString m_lastError;
};

} // namespace tidewick::test
