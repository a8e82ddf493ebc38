// Owning pointer for GObject-based handles (GMime objects, streams, parsers).
#pragma once

#include <glib-object.h>

#include <memory>

namespace tarvion {

struct GObjectUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Frees a g_malloc'd C string when it goes out of scope.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace tarvion
