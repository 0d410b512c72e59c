/*
 * Holds its own copy of a library's name and decides whether the library may be unloaded.
 * CanUnload goes through the registry's modules and, for each one that belongs to this library,
 * walks the whole class list for live instances.
 */
#include "core/object/FcModuleLibrary.h"

#include "core/memory/FcHeap.h"
#include "core/object/FcModule.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"

#include <cstring>

FcModuleLibrary::FcModuleLibrary(const char* libraryName, FcModuleRegistry* registry) : m_registry(registry)
{
    if (libraryName == nullptr) {
        return;
    }
    const std::size_t length = std::strlen(libraryName);
    // The heap takes a 32-bit size and the terminator needs one byte more, so the longest accepted
    // length is 0xFFFFFFFE.
    if (length >= 0xFFFFFFFFu) {
        return;
    }
    m_name = static_cast<char*>(FcHeap::Instance().Allocate(static_cast<u32>(length + 1)));
    if (m_name != nullptr) {
        std::memcpy(m_name, libraryName, length + 1);
    }
}

FcModuleLibrary::~FcModuleLibrary()
{
    FcHeap::Instance().Free(m_name);
}

bool FcModuleLibrary::CanUnload() const
{
    if (m_registry == nullptr) {
        // Without a registry there are no modules to look through, so nothing holds the library.
        return true;
    }
    const FiClass* classObjects = FiClass::GetStaticClass();
    for (const FcModule* module = m_registry->GetModules(); module != nullptr; module = module->Next()) {
        if (module->library != this) {
            continue;
        }
        for (const FiClass* c = m_registry->GetClasses(); c != nullptr; c = c->GetNext()) {
            // Class objects are instances of class-object classes; they never
            // keep a library loaded.
            if (c->GetModule() == module && c->GetLiveInstances() > 0 && !c->IsDerivedFrom(classObjects)) {
                return false;
            }
        }
    }
    return true;
}
