#pragma once

#include <memory>
#include <type_traits>

namespace talvero {

namespace detail {

template <typename Function> struct ReleasedParameter;
template <typename Result, typename Parameter> struct ReleasedParameter<Result (*)(Parameter)> {
    using type = Parameter;
};
template <typename Result, typename Parameter> struct ReleasedParameter<Result (*)(Parameter) noexcept> {
    using type = Parameter;
};

} // namespace detail

// The deleter of a C library's handle, named by the library's own release
// function: one that takes the handle (g_free, gst_object_unref) or one
// that takes its address and clears it (av_frame_free). Only a parameter of
// exactly T** counts as the second kind: gpointer takes any pointer.
template <auto Release> struct CDeleter {
    template <typename T> void operator()(T* handle) const noexcept
    {
        if constexpr (std::is_same_v<typename detail::ReleasedParameter<decltype(Release)>::type, T**>) {
            Release(&handle);
        } else {
            Release(handle);
        }
    }
};

// An owning handle of a C object released by `Release`.
template <typename T, auto Release> using CHandle = std::unique_ptr<T, CDeleter<Release>>;

} // namespace talvero
