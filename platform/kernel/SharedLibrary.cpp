/*
 * Loads a library with dlopen, looks up entries with dlsym and keeps the text of the first
 * failure.
 */
#include "platform/kernel/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const char* fileName)
{
    m_handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : std::string("cannot load ") + fileName;
    }
}

void* SharedLibrary::FindEntry(const char* name)
{
    if (m_handle == nullptr) {
        return nullptr;
    }
    // Clears any older error, so that the dlerror call below can only report this lookup.
    dlerror();
    void* entry = dlsym(m_handle, name);
    if (entry == nullptr && m_error.empty()) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : std::string("no ") + name;
    }
    return entry;
}

} // namespace platform
