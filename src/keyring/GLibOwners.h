// Owners of the GLib and libsecret handles that the keyring calls use, each released by its
// own free function when the owner goes.
#pragma once

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>

namespace tavelo {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
// Memory that GLib hands over to be freed with g_free (such as the array of
// g_variant_get_strv, whose strings stay the variant's).
template <typename Memory>
using GMemoryOwner = std::unique_ptr<Memory, GFree>;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename Object>
using ObjectOwner = std::unique_ptr<Object, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantOwner = std::unique_ptr<GVariant, GVariantUnref>;

struct GHashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTableOwner = std::unique_ptr<GHashTable, GHashTableUnref>;

// A list of objects (such as the items of a search), each holding a reference of its own.
struct ObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemListOwner = std::unique_ptr<GList, ObjectListFree>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValueOwner = std::unique_ptr<SecretValue, SecretValueUnref>;

// Receives a GError through the `GError**` argument of a C call and frees it afterwards.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ~ErrorSlot() {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;

    GError** out() { return &error_; }
    const GError* get() const { return error_; }

private:
    GError* error_ = nullptr;
};

}  // namespace tavelo
