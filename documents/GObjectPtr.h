#pragma once
// Owning pointers for the GLib objects and strings of the readers built on GLib libraries
// (libgsf).
#include <glib-object.h>

#include <memory>

namespace ravelin::documents {

template <class T> struct GObjectUnref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFreeString {
    void operator()(char* p) const { g_free(p); }
};
using GOwnedString = std::unique_ptr<char, GFreeString>;

} // namespace ravelin::documents
