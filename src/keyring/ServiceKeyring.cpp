#include "keyring/ServiceKeyring.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "keyring/CancelAfter.h"
#include "keyring/GLibOwners.h"
#include "platform/TextCodecs.h"

namespace tavelo {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr const char* kApplication = "tavelo";
constexpr const char* kKeyLabelStart = "Tavelo: ";

// Entries carry "application" and "service"; the schema's own name is not matched, so that
// an entry stored by another tool (secret-tool) under the same attributes is found too.
const SecretSchema* ServiceKeySchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "io.github.tavelo.Tavelo.ServiceKey";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// The session bus's address: the one the environment names, or the user's bus socket in
// the runtime directory. Empty when there is neither: the bus is then never started by
// "autolaunch", which could leave a stray bus behind (or hang without a display).
std::string SessionBusAddress() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && *named != '\0') {
        return named;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return {};
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status {};
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return {};
    }
    return "unix:path=" + socket;
}

// A connection of this call's own to the session bus, for a quick question to the bus itself
// and closed after it; null when there is no bus.
ObjectOwner<GDBusConnection> ConnectToSessionBus(GCancellable* cancellable) {
    const std::string address = SessionBusAddress();
    if (address.empty()) {
        return nullptr;
    }
    ErrorSlot error;
    return ObjectOwner<GDBusConnection>(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, error.out()));
}

// One call to the bus itself; null on failure.
VariantOwner CallBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                     const GVariantType* replyType, GCancellable* cancellable) {
    ErrorSlot error;
    return VariantOwner(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, replyType, G_DBUS_CALL_FLAGS_NONE, -1, cancellable, error.out()));
}

// True when the Secret Service's name has an owner on the bus, or the bus can start one.
bool SecretServiceOnBus(GDBusConnection* bus, GCancellable* cancellable) {
    const VariantOwner owned = CallBus(bus, "NameHasOwner", g_variant_new("(s)", kSecretsBusName),
                                       G_VARIANT_TYPE("(b)"), cancellable);
    if (owned == nullptr) {
        return false;
    }
    gboolean hasOwner = FALSE;
    g_variant_get(owned.get(), "(b)", &hasOwner);
    if (hasOwner) {
        return true;
    }
    const VariantOwner startable =
        CallBus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), cancellable);
    if (startable == nullptr) {
        return false;
    }
    const VariantOwner names(g_variant_get_child_value(startable.get(), 0));
    gsize count = 0;
    const GMemoryOwner<const gchar*> list(g_variant_get_strv(names.get(), &count));
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(list.get()[i], kSecretsBusName) == 0) {
            return true;
        }
    }
    return false;
}

// libsecret's shared Secret Service, with a session for moving secrets opened; null when there
// is none or it does not answer in time.
struct ServiceConnection {
    ObjectOwner<SecretService> service;
    bool noService = false;  // true when no Secret Service is on the bus at all
};

ServiceConnection OpenSecretService(GCancellable* cancellable) {
    ServiceConnection opened;
    const ObjectOwner<GDBusConnection> probe = ConnectToSessionBus(cancellable);
    const bool onBus = probe != nullptr && SecretServiceOnBus(probe.get(), cancellable);
    if (probe != nullptr) {
        g_dbus_connection_close_sync(probe.get(), nullptr, nullptr);
    }
    if (!onBus) {
        opened.noService = true;
        return opened;
    }
    // libsecret talks over the process's shared session connection, which GLib makes end the
    // process when the bus goes away; a chat program must outlive its desktop's keyring.
    ErrorSlot busError;
    if (const ObjectOwner<GDBusConnection> shared(
            g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, busError.out()));
        shared != nullptr) {
        g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
    } else {
        return opened;
    }
    ErrorSlot error;
    opened.service.reset(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error.out()));
    return opened;
}

// Attributes of the entry for `url`, with the address in UTF-8 as D-Bus carries text.
struct EntryAttributes {
    explicit EntryAttributes(std::string_view url)
        : service(GbkToUtf8(url)), table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table.get(), const_cast<char*>("application"),
                            const_cast<char*>(kApplication));
        g_hash_table_insert(table.get(), const_cast<char*>("service"), service.data());
    }
    std::string service;
    HashTableOwner table;
};

}  // namespace

KeyringOutcome StoreServiceKey(std::string_view url, std::string_view key, int timeoutMs) {
    const CancelAfter bound(timeoutMs);
    const ServiceConnection opened = OpenSecretService(bound.get());
    if (opened.service == nullptr) {
        return opened.noService ? KeyringOutcome::kNoService : KeyringOutcome::kFailed;
    }
    const EntryAttributes attributes(url);
    const std::string label = kKeyLabelStart + attributes.service;
    const std::string secret = GbkToUtf8(key);
    const SecretValueOwner value(secret_value_new(secret.c_str(), -1, "text/plain"));
    ErrorSlot error;
    const bool stored = secret_service_store_sync(
        opened.service.get(), ServiceKeySchema(), attributes.table.get(), SECRET_COLLECTION_DEFAULT,
        label.c_str(), value.get(), bound.get(), error.out());
    return stored ? KeyringOutcome::kDone : KeyringOutcome::kFailed;
}

std::optional<Text> LookupServiceKey(std::string_view url, int timeoutMs) {
    const CancelAfter bound(timeoutMs);
    const ServiceConnection opened = OpenSecretService(bound.get());
    if (opened.service == nullptr) {
        return std::nullopt;
    }
    const EntryAttributes attributes(url);
    ErrorSlot error;
    // Unlocked entries only, their secrets loaded with them: a lookup never asks to unlock the
    // keyring, so that no question raises a prompt (storing does, when the user saves a key).
    const ItemListOwner items(
        secret_service_search_sync(opened.service.get(), ServiceKeySchema(), attributes.table.get(),
                                   SECRET_SEARCH_LOAD_SECRETS, bound.get(), error.out()));
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
        const SecretValueOwner value(secret_item_get_secret(static_cast<SecretItem*>(entry->data)));
        const gchar* text = value != nullptr ? secret_value_get_text(value.get()) : nullptr;
        if (text != nullptr) {
            return Utf8ToGbk(text);
        }
    }
    return std::nullopt;
}

KeyringOutcome RemoveServiceKey(std::string_view url, int timeoutMs) {
    const CancelAfter bound(timeoutMs);
    const ServiceConnection opened = OpenSecretService(bound.get());
    if (opened.service == nullptr) {
        return opened.noService ? KeyringOutcome::kNoService : KeyringOutcome::kFailed;
    }
    const EntryAttributes attributes(url);
    ErrorSlot error;
    // False with no error means there was nothing to remove.
    secret_service_clear_sync(opened.service.get(), ServiceKeySchema(), attributes.table.get(),
                              bound.get(), error.out());
    return error.get() == nullptr ? KeyringOutcome::kDone : KeyringOutcome::kFailed;
}

bool KeyringAvailable(int timeoutMs) {
    const CancelAfter bound(timeoutMs);
    const ObjectOwner<GDBusConnection> bus = ConnectToSessionBus(bound.get());
    if (bus == nullptr) {
        return false;
    }
    const bool available = SecretServiceOnBus(bus.get(), bound.get());
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return available;
}

}  // namespace tavelo
