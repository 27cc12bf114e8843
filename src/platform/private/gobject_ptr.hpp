#pragma once
// Owning references to GObjects (and boxed WebKit types).

#include <glib-object.h>

#include <memory>

namespace vost::platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};

template <class T>
using g_object_ptr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference that the caller already owns (a "transfer full" return value).
template <class T>
g_object_ptr<T> adopt(T* object) {
    return g_object_ptr<T>(object);
}

// Adds a reference of our own (a "transfer none" value we want to keep).
template <class T>
g_object_ptr<T> retain(T* object) {
    if (object)
        g_object_ref(object);
    return g_object_ptr<T>(object);
}

}  // namespace vost::platform
