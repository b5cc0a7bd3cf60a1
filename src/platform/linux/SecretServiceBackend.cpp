#include "platform/linux/SecretServiceBackend.h"

#include "platform/linux/SecretServiceWatcher.h"

#include <libsecret/secret.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <utility>

namespace tidewick {

namespace {

// libsecret and what it stands on (GIO, GObject, libmount, libffi and others, eight libraries) are not
// linked: every start would map and relocate them before main(), a few milliseconds, for a keyring read
// on a worker. They are loaded there, at the keyring's first call, and reached through this table. GLib
// itself is linked: Qt's event loop uses it anyway.
struct SecretLibrary
{
    bool loaded = false;
    QString problem;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_cancellable_new) cancellableNew = nullptr;
    decltype(&g_cancellable_cancel) cancellableCancel = nullptr;
    decltype(&g_dbus_proxy_call_sync) proxyCallSync = nullptr;
    decltype(&g_dbus_error_strip_remote_error) stripRemoteError = nullptr;
    decltype(&g_dbus_error_quark) dbusErrorQuark = nullptr;
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;
    decltype(&secret_error_get_quark) secretErrorQuark = nullptr;
    decltype(&secret_service_get_sync) serviceGetSync = nullptr;
    decltype(&secret_service_disconnect) serviceDisconnect = nullptr;
    decltype(&secret_service_search_sync) serviceSearchSync = nullptr;
    decltype(&secret_collection_for_alias_sync) collectionForAliasSync = nullptr;
    decltype(&secret_item_create_sync) itemCreateSync = nullptr;
    decltype(&secret_item_set_secret_sync) itemSetSecretSync = nullptr;
    decltype(&secret_item_get_secret) itemGetSecret = nullptr;
    decltype(&secret_item_delete_sync) itemDeleteSync = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;

    /// The process's one table, loaded at the first call; `loaded` false when libsecret is missing.
    static const SecretLibrary& get()
    {
        static SecretLibrary library;
        static std::once_flag once;
        std::call_once(once, [] { library.load(); });
        return library;
    }

private:
    template <typename Function>
    bool find(void* handle, Function* function, const char* name)
    {
        *function = reinterpret_cast<Function>(dlsym(handle, name));
        if (!*function)
            problem = QStringLiteral("libsecret lacks %1").arg(QString::fromLatin1(name));
        return *function != nullptr;
    }

    void load()
    {
        // Never unloaded: GLib's type system does not let its types go.
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            problem = QStringLiteral("libsecret is not installed (%1)").arg(QString::fromLocal8Bit(dlerror()));
            return;
        }
        loaded = find(handle, &objectUnref, "g_object_unref") && find(handle, &cancellableNew, "g_cancellable_new")
            && find(handle, &cancellableCancel, "g_cancellable_cancel")
            && find(handle, &proxyCallSync, "g_dbus_proxy_call_sync")
            && find(handle, &stripRemoteError, "g_dbus_error_strip_remote_error")
            && find(handle, &dbusErrorQuark, "g_dbus_error_quark") && find(handle, &ioErrorQuark, "g_io_error_quark")
            && find(handle, &secretErrorQuark, "secret_error_get_quark")
            && find(handle, &serviceGetSync, "secret_service_get_sync")
            && find(handle, &serviceDisconnect, "secret_service_disconnect")
            && find(handle, &serviceSearchSync, "secret_service_search_sync")
            && find(handle, &collectionForAliasSync, "secret_collection_for_alias_sync")
            && find(handle, &itemCreateSync, "secret_item_create_sync")
            && find(handle, &itemSetSecretSync, "secret_item_set_secret_sync")
            && find(handle, &itemGetSecret, "secret_item_get_secret")
            && find(handle, &itemDeleteSync, "secret_item_delete_sync") && find(handle, &valueNew, "secret_value_new")
            && find(handle, &valueGet, "secret_value_get") && find(handle, &valueUnref, "secret_value_unref");
    }
};

const SecretLibrary& secretLibrary()
{
    return SecretLibrary::get();
}

// Owning pointers for the GLib and libsecret objects, each released with its own function.
template <auto release>
struct ReleaseWith
{
    template <typename T>
    void operator()(T* object) const
    {
        release(object);
    }
};
void unrefObject(gpointer object)
{
    secretLibrary().objectUnref(object);
}
void unrefSecretValue(SecretValue* value)
{
    secretLibrary().valueUnref(value);
}
template <typename T>
using GObjectPtr = std::unique_ptr<T, ReleaseWith<unrefObject>>;
using ErrorPtr = std::unique_ptr<GError, ReleaseWith<g_error_free>>;
using HashTablePtr = std::unique_ptr<GHashTable, ReleaseWith<g_hash_table_unref>>;
using SecretValuePtr = std::unique_ptr<SecretValue, ReleaseWith<unrefSecretValue>>;
using VariantPtr = std::unique_ptr<GVariant, ReleaseWith<g_variant_unref>>;

void freeItemList(GList* list)
{
    g_list_free_full(list, unrefObject);
}
using ItemListPtr = std::unique_ptr<GList, ReleaseWith<freeItemList>>;

// What an operation ended with; the message is only kept for failures.
struct Outcome
{
    int32_t status = SecretBackend::statusSuccess;
    QString message;

    bool ok() const { return status == SecretBackend::statusSuccess; }
};

// Items are matched on service and account alone, whichever schema stored them, so an item written by
// `secret-tool store service S account A` is the same item to us.
const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

HashTablePtr itemAttributes(const QString& service, const QString& account)
{
    HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account.toUtf8().constData()));
    return table;
}

bool isUnreachable(const GError* error)
{
    if (error->domain == secretLibrary().dbusErrorQuark()) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return true;
        default:
            return false;
        }
    }
    return g_error_matches(error, secretLibrary().ioErrorQuark(), G_IO_ERROR_CLOSED);
}

Outcome failure(const GError* error, bool connecting = false)
{
    const SecretLibrary& library = secretLibrary();
    int32_t status = SecretBackend::statusServiceError;
    // Any failure to reach the bus while connecting means there is no store to talk to.
    if (isUnreachable(error) || (connecting && error->domain == library.ioErrorQuark()))
        status = SecretBackend::statusNotAvailable;
    else if (g_error_matches(error, library.secretErrorQuark(), SECRET_ERROR_IS_LOCKED))
        status = SecretBackend::statusLocked;
    else if (g_error_matches(error, library.secretErrorQuark(), SECRET_ERROR_NO_SUCH_OBJECT))
        return {SecretBackend::statusItemNotFound, {}}; // vanished between the search and the call
    else if (g_error_matches(error, library.ioErrorQuark(), G_IO_ERROR_CANCELLED))
        status = SecretBackend::statusCanceled;

    // libsecret's own text, without the "GDBus.Error:<name>: " prefix that only encodes the error name.
    ErrorPtr copy(g_error_copy(error));
    library.stripRemoteError(copy.get());
    return {status, QString::fromUtf8(copy->message)};
}

Outcome lockedOutcome()
{
    return {SecretBackend::statusLocked, QStringLiteral("The keyring collection is locked")};
}

// libsecret's getters answer from a proxy's property cache, which only D-Bus signals refresh, and those
// signals wait in a main context nobody iterates; a proxy libsecret kept from earlier would report a
// collection locked since then as unlocked. Asking the service is always current.
Outcome readLocked(gpointer proxy, const char* interface, bool* locked, GCancellable* cancellable)
{
    GError* rawError = nullptr;
    VariantPtr reply(
        secretLibrary().proxyCallSync(static_cast<GDBusProxy*>(proxy), "org.freedesktop.DBus.Properties.Get",
            g_variant_new("(ss)", interface, "Locked"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &rawError));
    ErrorPtr error(rawError);
    if (error)
        return failure(error.get());
    VariantPtr boxed;
    {
        GVariant* inner = nullptr;
        g_variant_get(reply.get(), "(v)", &inner);
        boxed.reset(inner);
    }
    if (!g_variant_is_of_type(boxed.get(), G_VARIANT_TYPE_BOOLEAN))
        return {SecretBackend::statusServiceError, QStringLiteral("The keyring sent a malformed Locked property")};
    *locked = g_variant_get_boolean(boxed.get());
    return {};
}

// One operation's connection to the Secret Service; libsecret keeps the underlying proxy per process.
class Connection
{
public:
    /// A connection whose calls give up when `cancellable` is cancelled.
    explicit Connection(GCancellable* cancellable)
        : m_cancellable(cancellable)
    { }

    Outcome open()
    {
        GError* rawError = nullptr;
        m_service.reset(secretLibrary().serviceGetSync(SECRET_SERVICE_OPEN_SESSION, m_cancellable, &rawError));
        ErrorPtr error(rawError);
        if (error)
            return settle(failure(error.get(), true));
        return {};
    }

    /// The items matching service and account, locked ones included.
    Outcome search(const QString& service, const QString& account, bool loadSecrets, ItemListPtr* items)
    {
        // Never SECRET_SEARCH_UNLOCK: that would raise a prompt.
        int flags = SECRET_SEARCH_ALL;
        if (loadSecrets)
            flags |= SECRET_SEARCH_LOAD_SECRETS;
        GError* rawError = nullptr;
        HashTablePtr attributes = itemAttributes(service, account);
        items->reset(secretLibrary().serviceSearchSync(m_service.get(), itemSchema(), attributes.get(),
            static_cast<SecretSearchFlags>(flags), m_cancellable, &rawError));
        ErrorPtr error(rawError);
        if (error)
            return settle(failure(error.get()));
        return {};
    }

    /// The default collection, or none when the service has no such alias.
    Outcome defaultCollection(GObjectPtr<SecretCollection>* collection)
    {
        GError* rawError = nullptr;
        collection->reset(secretLibrary().collectionForAliasSync(
            m_service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, m_cancellable, &rawError));
        ErrorPtr error(rawError);
        if (error)
            return settle(failure(error.get()));
        return {};
    }

    /// What an empty search means. A locked collection hides nothing from a search in GNOME Keyring,
    /// but other services may keep locked items out of the answer, so a locked default collection is a
    /// failure, never "no item".
    Outcome nothingFound()
    {
        GObjectPtr<SecretCollection> collection;
        if (Outcome outcome = defaultCollection(&collection); !outcome.ok())
            return outcome;
        if (collection) {
            bool locked = false;
            if (Outcome outcome
                = settle(readLocked(collection.get(), "org.freedesktop.Secret.Collection", &locked, m_cancellable));
                !outcome.ok())
                return outcome;
            if (locked)
                return lockedOutcome();
        }
        return {SecretBackend::statusItemNotFound, {}};
    }

    /// Opens the connection and finds the items matching service and account for a change to all of
    /// them: none found, or any of them locked, is a failure. Every item is checked before any is
    /// changed, so a locked one leaves all of them as they were.
    Outcome itemsToChange(const QString& service, const QString& account, ItemListPtr* items)
    {
        if (Outcome outcome = open(); !outcome.ok())
            return outcome;
        if (Outcome outcome = search(service, account, false, items); !outcome.ok())
            return outcome;
        if (!*items)
            return nothingFound();
        bool locked = false;
        for (GList* node = items->get(); node; node = node->next) {
            bool itemLocked = false;
            if (Outcome outcome
                = settle(readLocked(node->data, "org.freedesktop.Secret.Item", &itemLocked, m_cancellable));
                !outcome.ok())
                return outcome;
            locked = locked || itemLocked;
        }
        if (locked)
            return lockedOutcome();
        return {};
    }

    /// Drops libsecret's cached connection once the service is gone, so the next call finds a new one.
    Outcome settle(Outcome outcome)
    {
        if (outcome.status == SecretBackend::statusNotAvailable) {
            m_service.reset();
            secretLibrary().serviceDisconnect();
        }
        return outcome;
    }

private:
    GCancellable* m_cancellable;
    GObjectPtr<SecretService> m_service;
};

SecretValuePtr secretValue(const QByteArray& data)
{
    return SecretValuePtr(secretLibrary().valueNew(data.constData(), data.size(), "text/plain"));
}

Outcome updateItems(GCancellable* cancellable, const QString& service, const QString& account, const QByteArray& data)
{
    Connection connection(cancellable);
    ItemListPtr items;
    if (Outcome outcome = connection.itemsToChange(service, account, &items); !outcome.ok())
        return outcome;

    SecretValuePtr value = secretValue(data);
    for (GList* node = items.get(); node; node = node->next) {
        GError* rawError = nullptr;
        secretLibrary().itemSetSecretSync(static_cast<SecretItem*>(node->data), value.get(), cancellable, &rawError);
        ErrorPtr error(rawError);
        if (error)
            return connection.settle(failure(error.get()));
    }
    return {};
}

Outcome addItem(GCancellable* cancellable, const QString& service, const QString& account, const QByteArray& data,
    const QString& label)
{
    Connection connection(cancellable);
    if (Outcome outcome = connection.open(); !outcome.ok())
        return outcome;
    GObjectPtr<SecretCollection> collection;
    if (Outcome outcome = connection.defaultCollection(&collection); !outcome.ok())
        return outcome;
    // Creating a default collection would ask the user for a new password: report it instead.
    if (!collection)
        return {SecretBackend::statusNoDefaultCollection, QStringLiteral("The keyring has no default collection")};
    bool locked = false;
    if (Outcome outcome
        = connection.settle(readLocked(collection.get(), "org.freedesktop.Secret.Collection", &locked, cancellable));
        !outcome.ok())
        return outcome;
    if (locked)
        return lockedOutcome();

    // The Secret Service has no after-first-unlock class: an item is readable while its collection is
    // unlocked, which for the login keyring is from login until logout.
    HashTablePtr attributes = itemAttributes(service, account);
    SecretValuePtr value = secretValue(data);
    GError* rawError = nullptr;
    // Replacing keeps a single item per service and account even if one appeared since the caller looked.
    GObjectPtr<SecretItem> item(secretLibrary().itemCreateSync(collection.get(), itemSchema(), attributes.get(),
        label.toUtf8().constData(), value.get(), SECRET_ITEM_CREATE_REPLACE, cancellable, &rawError));
    ErrorPtr error(rawError);
    if (error)
        return connection.settle(failure(error.get()));
    return {};
}

Outcome copyItem(
    GCancellable* cancellable, const QString& service, const QString& account, std::optional<QByteArray>* data)
{
    Connection connection(cancellable);
    if (Outcome outcome = connection.open(); !outcome.ok())
        return outcome;
    ItemListPtr items;
    if (Outcome outcome = connection.search(service, account, true, &items); !outcome.ok())
        return outcome;

    bool sawLocked = false;
    for (GList* node = items.get(); node; node = node->next) {
        bool locked = false;
        if (Outcome outcome
            = connection.settle(readLocked(node->data, "org.freedesktop.Secret.Item", &locked, cancellable));
            !outcome.ok())
            return outcome;
        if (locked) {
            sawLocked = true;
            continue;
        }
        SecretValuePtr value(secretLibrary().itemGetSecret(static_cast<SecretItem*>(node->data)));
        if (value) {
            gsize length = 0;
            const gchar* bytes = secretLibrary().valueGet(value.get(), &length);
            *data = QByteArray(bytes, static_cast<qsizetype>(length));
        }
        return {};
    }
    return sawLocked ? lockedOutcome() : connection.nothingFound();
}

Outcome removeItems(GCancellable* cancellable, const QString& service, const QString& account)
{
    Connection connection(cancellable);
    ItemListPtr items;
    if (Outcome outcome = connection.itemsToChange(service, account, &items); !outcome.ok())
        return outcome;

    for (GList* node = items.get(); node; node = node->next) {
        GError* rawError = nullptr;
        secretLibrary().itemDeleteSync(static_cast<SecretItem*>(node->data), cancellable, &rawError);
        ErrorPtr error(rawError);
        if (!error)
            continue;
        Outcome outcome = connection.settle(failure(error.get()));
        // An item that vanished meanwhile is gone, which is what was asked.
        if (outcome.status != SecretBackend::statusItemNotFound)
            return outcome;
    }
    return {};
}

} // namespace

SecretServiceBackend::SecretServiceBackend(QString itemLabel)
    : m_itemLabel(std::move(itemLabel))
{ }

SecretServiceBackend::~SecretServiceBackend() = default;

int32_t SecretServiceBackend::update(const QString& service, const QString& account, const QByteArray& data)
{
    return run([&](GCancellable* cancellable) { return updateItems(cancellable, service, account, data); });
}

int32_t SecretServiceBackend::add(const QString& service, const QString& account, const QByteArray& data)
{
    return run([&](GCancellable* cancellable) { return addItem(cancellable, service, account, data, m_itemLabel); });
}

int32_t SecretServiceBackend::copyMatching(
    const QString& service, const QString& account, std::optional<QByteArray>* data)
{
    std::optional<QByteArray> found;
    const int32_t status
        = run([&](GCancellable* cancellable) { return copyItem(cancellable, service, account, &found); });
    if (data)
        *data = std::move(found);
    return status;
}

int32_t SecretServiceBackend::remove(const QString& service, const QString& account)
{
    return run([&](GCancellable* cancellable) { return removeItems(cancellable, service, account); });
}

void SecretServiceBackend::interrupt()
{
    const std::lock_guard lock(m_callMutex);
    if (m_call) {
        m_interrupted = true;
        secretLibrary().cancellableCancel(m_call);
    }
}

void SecretServiceBackend::watchAvailability(QObject* context, std::function<void()> listener)
{
    auto* watcher = new SecretServiceWatcher(context);
    QObject::connect(watcher, &SecretServiceWatcher::mayHaveBecomeAvailable, context, std::move(listener));
}

template <typename Operation>
int32_t SecretServiceBackend::run(Operation operation)
{
    const SecretLibrary& library = secretLibrary();
    if (!library.loaded)
        return record(statusNotAvailable, library.problem);
    GObjectPtr<GCancellable> cancellable(library.cancellableNew());
    {
        const std::lock_guard lock(m_callMutex);
        m_call = cancellable.get();
        m_interrupted = false;
    }
    Outcome outcome = operation(cancellable.get());
    bool interrupted = false;
    {
        const std::lock_guard lock(m_callMutex);
        m_call = nullptr;
        interrupted = m_interrupted;
    }
    if (interrupted && !outcome.ok()) {
        // A call given up on may leave libsecret's shared connection half made: start afresh next time.
        library.serviceDisconnect();
        outcome = {statusNotAvailable, QStringLiteral("The keyring did not answer in time")};
    }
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
