/*
 * Gives the tests their means of acting on the desktop's keyring from outside the backend: D-Bus
 * calls that lock, unlock and query the default collection, runs of secret-tool, and a private bus
 * daemon. Locking and unlocking both resolve the collection through its alias, make the call, and
 * then read the Locked property to confirm the effect. They return an empty string for success and
 * the reason otherwise.
 */
#include "SecretServiceFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace tidewick::test {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// Blocks until the reply arrives. A failed call comes back as an error message, which failureOf
// turns into text.
QDBusMessage callService(const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kSecrets, kServicePath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

QString failureOf(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return {};
}

// Overwrites *failure each time; the returned path means something only when that is empty.
QDBusObjectPath defaultCollection(QString* failure)
{
    const QDBusMessage reply = callService(kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    *failure = failureOf(reply);
    if (!failure->isEmpty())
        return {};
    return reply.arguments().value(0).value<QDBusObjectPath>();
}

} // namespace

QString SecretServiceFixture::uniqueService()
{
    return QStringLiteral("dev.tidewick.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The exit code is -1 when the tool did not start, ran out of time or crashed, so it cannot be
// confused with a code from the tool itself.
SecretServiceFixture::ToolResult SecretServiceFixture::secretTool(const QStringList& arguments, const QByteArray& input)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForStarted())
        return {};
    tool.write(input);
    // The store command reads the secret until its input ends, so it would wait forever on an open
    // channel.
    tool.closeWriteChannel();
    // A generous bound: a tool stuck on a prompt fails the test instead of hanging it.
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput()};
}

QString SecretServiceFixture::lockDefaultCollection()
{
    QString failure;
    const QDBusObjectPath collection = defaultCollection(&failure);
    if (!failure.isEmpty())
        return failure;
    const QDBusMessage reply = callService(
        kServiceInterface, QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath> {collection})});
    // The service can answer Lock without an error and still not have locked, for instance when it
    // wants a prompt first, so the property decides.
    failure = failureOf(reply);
    if (failure.isEmpty() && !defaultCollectionLocked())
        failure = QStringLiteral("the collection did not lock");
    return failure;
}

QString SecretServiceFixture::unlockDefaultCollection()
{
    QString failure;
    const QDBusObjectPath collection = defaultCollection(&failure);
    if (!failure.isEmpty())
        return failure;

    // gnome-keyring takes the password as a Secret (session, parameters, value, content type) sent in
    // the clear over a "plain" session of this connection.
    const QDBusMessage opened = callService(kServiceInterface, QStringLiteral("OpenSession"),
        {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    failure = failureOf(opened);
    if (!failure.isEmpty())
        return failure;
    // OpenSession returns the algorithm's output first and the session path second, hence index 1.
    const QDBusObjectPath session = opened.arguments().value(1).value<QDBusObjectPath>();

    QDBusArgument secret;
    secret.beginStructure();
    // The fields must keep this order, as it forms the D-Bus signature. The parameters are empty
    // because a plain session encrypts nothing.
    secret << session << QByteArray() << qgetenv("TIDEWICK_TEST_KEYRING_PASSWORD") << QStringLiteral("text/plain");
    secret.endStructure();
    // This interface belongs to gnome-keyring and takes the password directly, where the standard
    // Unlock may ask for it in a prompt.
    const QDBusMessage reply = callService(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"), {QVariant::fromValue(collection), QVariant::fromValue(secret)});
    failure = failureOf(reply);
    if (failure.isEmpty() && defaultCollectionLocked())
        failure = QStringLiteral("the collection did not unlock");
    return failure;
}

// Also returns false when the collection cannot be resolved or the property cannot be read, so
// false alone does not prove that it is open.
bool SecretServiceFixture::defaultCollectionLocked()
{
    QString failure;
    const QDBusObjectPath collection = defaultCollection(&failure);
    if (!failure.isEmpty())
        return false;
    // The property belongs to the collection's own object, so callService, which is bound to the
    // service path, does not fit here.
    QDBusMessage message = QDBusMessage::createMethodCall(
        kSecrets, collection.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    // Get wraps the value in a variant, which has to be opened before the conversion to bool.
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

QString SecretServiceFixture::startPrivateBus(QProcess* bus, const QTemporaryDir& dir)
{
    QFile config(dir.filePath(QStringLiteral("session.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    // Closing flushes the configuration to disk before the daemon reads it.
    config.close();
    // With --nofork the daemon remains the process held in bus, so the caller can stop it by
    // killing that.
    bus->start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")});
    if (!bus->waitForStarted())
        return {};
    // The address may arrive in pieces, so reading goes on until the line is complete or 10
    // seconds pass without new output.
    QByteArray address;
    while (!address.contains('\n') && bus->waitForReadyRead(10000))
        address += bus->readAllStandardOutput();
    return QString::fromUtf8(address.trimmed());
}

} // namespace tidewick::test
