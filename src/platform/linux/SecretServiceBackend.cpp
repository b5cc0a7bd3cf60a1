#include "platform/linux/SecretServiceBackend.h"

#include "platform/linux/SecretServiceCipher.h"
#include "platform/linux/SecretServiceClient.h"
#include "platform/linux/SecretServiceWatcher.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QThread>

#include <utility>

namespace tidewick {

namespace {

using Outcome = SecretServiceBackend::Outcome;
using Client = SecretServiceClient;
using Paths = QList<QDBusObjectPath>;

const QString kNoObject = QStringLiteral("/");

Outcome failure(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    int32_t status = SecretBackend::statusServiceError;
    static const QStringList unreachable {QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
    if (unreachable.contains(name) || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        status = SecretBackend::statusNotAvailable;
    else if (name == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        status = SecretBackend::statusLocked;
    else if (name == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject"))
        return {SecretBackend::statusItemNotFound, {}}; // vanished between the search and the call
    return {status, reply.errorMessage()};
}

Outcome malformed(const QString& method)
{
    return {
        SecretBackend::statusServiceError, QStringLiteral("The keyring answered %1 with something else").arg(method)};
}

Outcome lockedOutcome()
{
    return {SecretBackend::statusLocked, QStringLiteral("The keyring collection is locked")};
}

// The D-Bus dictionary of strings (a{ss}) that attributes travel as.
QDBusArgument stringMap(const QMap<QString, QString>& entries)
{
    QDBusArgument map;
    map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        map.beginMapEntry();
        map << entry.key() << entry.value();
        map.endMapEntry();
    }
    map.endMap();
    return map;
}

std::optional<Paths> pathList(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()
        || value.value<QDBusArgument>().currentSignature() != QLatin1String("ao"))
        return std::nullopt;
    return qdbus_cast<Paths>(value);
}

std::optional<QDBusObjectPath> pathOf(const QDBusMessage& reply, int index)
{
    const QVariant value = reply.arguments().value(index);
    if (!value.canConvert<QDBusObjectPath>())
        return std::nullopt;
    return value.value<QDBusObjectPath>();
}

// Items are matched on service and account alone, whichever schema stored them, so an item written by
// `secret-tool store service S account A` is the same item to us.
QMap<QString, QString> matchAttributes(const QString& service, const QString& account)
{
    return {{QStringLiteral("service"), service}, {QStringLiteral("account"), account}};
}

// Asking the service is always current, where a property cache would wait for signals.
Outcome readLocked(Client& client, const QString& path, const QString& interface, bool* locked)
{
    const QDBusMessage reply = client.call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {interface, QStringLiteral("Locked")});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<bool>())
        return {SecretBackend::statusServiceError, QStringLiteral("The keyring sent a malformed Locked property")};
    *locked = value.toBool();
    return {};
}

/// The default collection, or "/" when the service has no such alias.
Outcome defaultCollection(Client& client, QDBusObjectPath* collection)
{
    const QDBusMessage reply = client.call(
        Client::servicePath, Client::serviceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    const std::optional<QDBusObjectPath> path = pathOf(reply, 0);
    if (!path)
        return malformed(QStringLiteral("ReadAlias"));
    *collection = *path;
    return {};
}

/// The items matching service and account, unlocked and locked ones. Nothing is unlocked: that would
/// raise a prompt.
Outcome search(Client& client, const QString& service, const QString& account, Paths* unlocked, Paths* locked)
{
    const QDBusMessage reply = client.call(Client::servicePath, Client::serviceInterface, QStringLiteral("SearchItems"),
        {QVariant::fromValue(stringMap(matchAttributes(service, account)))});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    std::optional<Paths> open = pathList(reply.arguments().value(0));
    std::optional<Paths> closed = pathList(reply.arguments().value(1));
    if (!open || !closed)
        return malformed(QStringLiteral("SearchItems"));
    *unlocked = std::move(*open);
    *locked = std::move(*closed);
    return {};
}

/// What an empty search means. A locked collection hides nothing from a search in GNOME Keyring, but
/// other services may keep locked items out of the answer, so a locked default collection is a
/// failure, never "no item".
Outcome nothingFound(Client& client)
{
    QDBusObjectPath collection;
    if (Outcome outcome = defaultCollection(client, &collection); !outcome.ok())
        return outcome;
    if (collection.path() != kNoObject) {
        bool locked = false;
        if (Outcome outcome = readLocked(client, collection.path(), Client::collectionInterface, &locked);
            !outcome.ok())
            return outcome;
        if (locked)
            return lockedOutcome();
    }
    return {SecretBackend::statusItemNotFound, {}};
}

/// The items matching service and account for a change to all of them: none found, or any of them
/// locked, is a failure, so a locked one leaves all of them as they were.
Outcome itemsToChange(Client& client, const QString& service, const QString& account, Paths* items)
{
    Paths locked;
    if (Outcome outcome = search(client, service, account, items, &locked); !outcome.ok())
        return outcome;
    if (!locked.isEmpty())
        return lockedOutcome();
    if (items->isEmpty())
        return nothingFound(client);
    return {};
}

/// Opens the session a secret travels in: only an operation that sends or receives one loads libcrypto.
Outcome openSession(Client& client)
{
    if (QString problem; !SecretServiceCipher::available(&problem))
        return {SecretBackend::statusNotAvailable, problem};
    if (std::optional<QDBusMessage> error = client.openSession())
        return failure(*error);
    return {};
}

/// Shows the prompt a change asked for, if any, and waits for it.
Outcome settlePrompt(Client& client, const std::optional<QDBusObjectPath>& prompt)
{
    if (!prompt || prompt->path() == kNoObject)
        return {};
    bool dismissed = false;
    if (std::optional<QDBusMessage> error = client.prompt(*prompt, &dismissed))
        return failure(*error);
    if (dismissed)
        return {SecretBackend::statusCanceled, QStringLiteral("The keyring's prompt was dismissed")};
    return {};
}

Outcome encodeSecret(Client& client, const QByteArray& data, QVariant* secret)
{
    QString problem;
    std::optional<QVariant> encoded = client.encode(data, &problem);
    if (!encoded)
        return {SecretBackend::statusServiceError, problem};
    *secret = std::move(*encoded);
    return {};
}

Outcome updateItems(Client& client, const QString& service, const QString& account, const QByteArray& data)
{
    Paths items;
    if (Outcome outcome = itemsToChange(client, service, account, &items); !outcome.ok())
        return outcome;
    QVariant secret;
    if (Outcome outcome = openSession(client); !outcome.ok())
        return outcome;
    if (Outcome outcome = encodeSecret(client, data, &secret); !outcome.ok())
        return outcome;
    for (const QDBusObjectPath& item : std::as_const(items)) {
        const QDBusMessage reply
            = client.call(item.path(), Client::itemInterface, QStringLiteral("SetSecret"), {secret});
        if (reply.type() == QDBusMessage::ErrorMessage)
            return failure(reply);
    }
    return {};
}

Outcome addItem(
    Client& client, const QString& service, const QString& account, const QByteArray& data, const QString& label)
{
    QDBusObjectPath collection;
    if (Outcome outcome = defaultCollection(client, &collection); !outcome.ok())
        return outcome;
    // Creating a default collection would ask the user for a new password: report it instead.
    if (collection.path() == kNoObject)
        return {SecretBackend::statusNoDefaultCollection, QStringLiteral("The keyring has no default collection")};
    bool locked = false;
    if (Outcome outcome = readLocked(client, collection.path(), Client::collectionInterface, &locked); !outcome.ok())
        return outcome;
    if (locked)
        return lockedOutcome();

    QVariant secret;
    if (Outcome outcome = openSession(client); !outcome.ok())
        return outcome;
    if (Outcome outcome = encodeSecret(client, data, &secret); !outcome.ok())
        return outcome;
    // The schema's name goes with the item as the desktop's own tools write it, and is left out of
    // searches so items stored under another schema still match.
    QMap<QString, QString> attributes = matchAttributes(service, account);
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.freedesktop.Secret.Generic"));
    const QVariantMap properties {{QStringLiteral("org.freedesktop.Secret.Item.Label"), label},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(stringMap(attributes))}};
    // The Secret Service has no after-first-unlock class: an item is readable while its collection is
    // unlocked, which for the login keyring is from login until logout. Replacing keeps a single item per
    // service and account even if one appeared since the caller looked.
    const QDBusMessage reply = client.call(
        collection.path(), Client::collectionInterface, QStringLiteral("CreateItem"), {properties, secret, true});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    return settlePrompt(client, pathOf(reply, 1));
}

Outcome copyItem(Client& client, const QString& service, const QString& account, std::optional<QByteArray>* data)
{
    Paths unlocked;
    Paths locked;
    if (Outcome outcome = search(client, service, account, &unlocked, &locked); !outcome.ok())
        return outcome;
    if (unlocked.isEmpty())
        return locked.isEmpty() ? nothingFound(client) : lockedOutcome();

    if (Outcome outcome = openSession(client); !outcome.ok())
        return outcome;
    const QDBusMessage reply = client.call(unlocked.first().path(), Client::itemInterface, QStringLiteral("GetSecret"),
        {QVariant::fromValue(client.session())});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    QString problem;
    *data = client.decode(reply.arguments().value(0), &problem);
    if (!*data)
        return {SecretBackend::statusServiceError, problem};
    return {};
}

Outcome removeItems(Client& client, const QString& service, const QString& account)
{
    Paths items;
    if (Outcome outcome = itemsToChange(client, service, account, &items); !outcome.ok())
        return outcome;
    for (const QDBusObjectPath& item : std::as_const(items)) {
        const QDBusMessage reply = client.call(item.path(), Client::itemInterface, QStringLiteral("Delete"));
        Outcome outcome
            = reply.type() == QDBusMessage::ErrorMessage ? failure(reply) : settlePrompt(client, pathOf(reply, 0));
        // An item that vanished meanwhile is gone, which is what was asked.
        if (!outcome.ok() && outcome.status != SecretBackend::statusItemNotFound)
            return outcome;
    }
    return {};
}

} // namespace

SecretServiceBackend::SecretServiceBackend(QString itemLabel)
    : m_itemLabel(std::move(itemLabel))
{ }

SecretServiceBackend::~SecretServiceBackend()
{
    if (!m_busThread)
        return;
    m_busThread->quit();
    m_busThread->wait();
    delete m_busContext;
    delete m_busThread;
}

int32_t SecretServiceBackend::update(const QString& service, const QString& account, const QByteArray& data)
{
    return run([&](Client& client) { return updateItems(client, service, account, data); });
}

int32_t SecretServiceBackend::add(const QString& service, const QString& account, const QByteArray& data)
{
    return run([&](Client& client) { return addItem(client, service, account, data, m_itemLabel); });
}

int32_t SecretServiceBackend::copyMatching(
    const QString& service, const QString& account, std::optional<QByteArray>* data)
{
    std::optional<QByteArray> found;
    const int32_t status = run([&](Client& client) { return copyItem(client, service, account, &found); });
    if (data)
        *data = std::move(found);
    return status;
}

int32_t SecretServiceBackend::remove(const QString& service, const QString& account)
{
    return run([&](Client& client) { return removeItems(client, service, account); });
}

void SecretServiceBackend::interrupt()
{
    const std::lock_guard lock(m_callMutex);
    if (!m_inProgress)
        return;
    m_interrupted = true;
    if (m_client)
        m_client->interrupt();
}

void SecretServiceBackend::watchAvailability(QObject* context, std::function<void()> listener)
{
    auto* watcher = new SecretServiceWatcher(context);
    QObject::connect(watcher, &SecretServiceWatcher::mayHaveBecomeAvailable, context, std::move(listener));
}

int32_t SecretServiceBackend::run(const std::function<Outcome(SecretServiceClient&)>& operation)
{
    if (!m_busThread) {
        m_busThread = new QThread;
        m_busThread->setObjectName(QStringLiteral("Secret Service"));
        m_busContext = new QObject;
        m_busContext->moveToThread(m_busThread);
        m_busThread->start();
    }

    Outcome outcome;
    bool done = false;
    {
        const std::lock_guard lock(m_callMutex);
        m_inProgress = true;
        m_interrupted = false;
    }
    QMetaObject::invokeMethod(
        m_busContext,
        [&] {
            SecretServiceClient client;
            {
                const std::lock_guard lock(m_callMutex);
                m_client = &client;
                if (m_interrupted)
                    client.interrupt();
            }
            // Without a session bus there is no store to talk to.
            QString noBus;
            Outcome result = client.connected(&noBus) ? operation(client) : Outcome {statusNotAvailable, noBus};
            {
                const std::lock_guard lock(m_callMutex);
                m_client = nullptr;
                outcome = std::move(result);
                done = true;
            }
            m_callDone.notify_all();
        },
        Qt::QueuedConnection);
    bool interrupted = false;
    {
        std::unique_lock lock(m_callMutex);
        m_callDone.wait(lock, [&done] { return done; });
        m_inProgress = false;
        interrupted = m_interrupted;
    }
    if (interrupted && !outcome.ok())
        outcome = {statusNotAvailable, QStringLiteral("The keyring did not answer in time")};
    return record(outcome.status, outcome.message);
}

QString SecretServiceBackend::messageForStatus(int32_t status) const
{
    return m_messages.value(status);
}

QString SecretServiceBackend::displayName() const
{
    return QStringLiteral("the system keyring");
}

int32_t SecretServiceBackend::record(int32_t status, const QString& message)
{
    if (status != statusSuccess && status != statusItemNotFound)
        m_messages.insert(status, message);
    return status;
}

std::shared_ptr<SecretBackend> createSystemSecretBackend()
{
    return std::make_shared<SecretServiceBackend>(QStringLiteral("Tidewick PostHog API key"));
}

} // namespace tidewick
