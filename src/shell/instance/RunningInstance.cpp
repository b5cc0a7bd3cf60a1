/*
 * Reaches the instance that owns the bus name over one stored connection, with blocking calls
 * addressed by the constants in BusInterface. A command goes out as a method call on the
 * instance's own interface, while its figures come through the standard properties interface.
 * Neither call asks isRunning() first, so an absent instance shows up as an error reply.
 */
#include "shell/instance/RunningInstance.h"

#include "shell/instance/BusInterface.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace tidewick {

namespace {

constexpr int kCallTimeoutMs = 5000;

QString service()
{
    return QString::fromLatin1(BusInterface::serviceName);
}

} // namespace

RunningInstance::RunningInstance(QDBusConnection bus)
    : m_bus(std::move(bus))
{ }

bool RunningInstance::isRunning() const
{
    // The connection test comes first because interface() returns a null pointer on a connection
    // that is not open.
    return m_bus.isConnected() && m_bus.interface()->isServiceRegistered(service()).value();
}

std::optional<QString> RunningInstance::send(InstanceCommand command) const
{
    const QDBusMessage call = QDBusMessage::createMethodCall(service(), QString::fromLatin1(BusInterface::objectPath),
        QString::fromLatin1(BusInterface::interfaceName), busMethod(command));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("The running Tidewick did not take the command: %1").arg(reply.errorMessage());
    return std::nullopt;
}

std::optional<QVariantMap> RunningInstance::properties() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service(), QString::fromLatin1(BusInterface::objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    // GetAll takes the interface whose properties are wanted as its one argument.
    call << QString::fromLatin1(BusInterface::interfaceName);
    const QDBusReply<QVariantMap> reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // The typed reply is also invalid when the answer is not a property map, so a wrong signature
    // counts as no answer.
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

} // namespace tidewick
