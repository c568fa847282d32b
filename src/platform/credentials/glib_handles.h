#pragma once

#include "common/c_handle.h"

#include <glib-object.h>

namespace talvero::credentials {

// Owning handles for the GLib objects that the Secret Service hands out.

inline void free_object_list(GList* objects) noexcept
{
    g_list_free_full(objects, g_object_unref);
}

template <typename T> using GObjectOf = CHandle<T, &g_object_unref>;
using ObjectList = CHandle<GList, &free_object_list>;
using ErrorHandle = CHandle<GError, &g_error_free>;

} // namespace talvero::credentials
