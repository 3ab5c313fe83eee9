// SPDX-License-Identifier: MIT
#pragma once

#include <glib-object.h>

#include <memory>

namespace sim {

struct gobject_unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference to a GObject.
template <class T> using gobject_ptr = std::unique_ptr<T, gobject_unref>;

} // namespace sim
