#include "platform/updates/loadable_library.h"

#include <dlfcn.h>

namespace talvero::platform {

namespace {

std::string last_error()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

} // namespace

LoadableLibrary::LoadableLibrary(const std::filesystem::path& file)
    : file_(file)
    // Never unmapped, as a library linked with the program: what its
    // initialisers keep stays reachable, and a leak checker at exit still
    // sees into it.
    , handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
{
    if (handle_ == nullptr) {
        throw LibraryLoadError("Cannot load " + file.string() + ": " + last_error());
    }
}

LoadableLibrary::~LoadableLibrary()
{
    dlclose(handle_);
}

LoadableLibrary::Address LoadableLibrary::address_of(const char* name) const
{
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        throw LibraryLoadError(file_.filename().string() + " lacks " + name + ": " + last_error());
    }
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    return reinterpret_cast<Address>(address);
}

} // namespace talvero::platform
