/*
 * Acts as a tray host towards one status item: it looks up the item's menu path, then fetches the
 * layout or sends events to that menu over a private session-bus connection. Requests all pass
 * through call(), which turns a timeout or error reply into an empty result and a text in
 * m_lastError. A later success does not clear that text, so it means something only right after a
 * failure.
 */
#include "DBusMenuReader.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <atomic>

namespace tidewick::test {

namespace {

constexpr int kAnswerTimeoutMs = 5000;
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

QString nextConnectionName()
{
    // Qt hands back the existing connection when a name is reused, so each reader needs its own
    // name.
    static std::atomic<int> counter {0};
    return QStringLiteral("tidewick-test-menu-reader-%1").arg(++counter);
}

} // namespace

DBusMenuReader::DBusMenuReader(const QString& item)
    : m_connectionName(nextConnectionName())
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    // ":1.42/Some/Item" splits into service ":1.42" and path "/Some/Item". Without a slash the
    // index is -1, for which left() returns the whole string.
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    m_service = item.left(slash);
    m_itemPath = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

DBusMenuReader::~DBusMenuReader()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<QDBusMessage> DBusMenuReader::call(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, method);
    message.setArguments(arguments);
    // The call is asynchronous and the wait keeps processing events, so an item living in this
    // same process can still answer. The extra second lets the D-Bus timeout error arrive before
    // the wait itself gives up.
    QDBusPendingCall pending = m_connection.asyncCall(message, kAnswerTimeoutMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kAnswerTimeoutMs + 1000)) {
        m_lastError = method + QStringLiteral(": no answer");
        return std::nullopt;
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastError = method + QStringLiteral(": ") + reply.errorName() + QStringLiteral(" ") + reply.errorMessage();
        return std::nullopt;
    }
    return reply;
}

QString DBusMenuReader::menuPath()
{
    // Only a path that was found is kept; after a failure the next call asks again.
    if (!m_menuPath.isEmpty())
        return m_menuPath;
    const auto reply = call(m_itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    if (!reply || reply->arguments().isEmpty())
        return {};
    const QVariant value = reply->arguments().constFirst().value<QDBusVariant>().variant();
    m_menuPath = value.value<QDBusObjectPath>().path();
    if (m_menuPath.isEmpty())
        m_lastError = QStringLiteral("the item names no menu");
    return m_menuPath;
}

std::optional<DBusMenuNode> DBusMenuReader::layout()
{
    const QString path = menuPath();
    if (path.isEmpty())
        return std::nullopt;
    // Asks from the root item 0, to unlimited depth (-1), with an empty name list meaning every
    // property.
    const auto reply
        = call(path, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QVariant::fromValue(QStringList())});
    if (!reply)
        return std::nullopt;
    const QVariantList arguments = reply->arguments();
    // The answer is a revision number followed by the root structure, hence index 1 below.
    if (arguments.size() != 2) {
        m_lastError = QStringLiteral("GetLayout: unexpected answer");
        return std::nullopt;
    }
    return DBusMenuNode::fromArgument(arguments.at(1).value<QDBusArgument>());
}

bool DBusMenuReader::aboutToShow(int id)
{
    const QString path = menuPath();
    // Success means that the menu replied; what the reply says is not looked at.
    return !path.isEmpty() && call(path, kMenuInterface, QStringLiteral("AboutToShow"), {id}).has_value();
}

bool DBusMenuReader::click(int id)
{
    const QString path = menuPath();
    const auto timestamp = static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    // With no menu path the event is never sent.
    return !path.isEmpty()
        && call(path, kMenuInterface, QStringLiteral("Event"),
            {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), timestamp})
               .has_value();
}

} // namespace tidewick::test
