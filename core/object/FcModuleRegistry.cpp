/*
 * Keeps the program's lists of modules, classes and libraries, and a fixed-size table of live
 * objects. New list entries go to the head, so walks meet the latest first. Modules and libraries
 * are linked as FcListNode, classes through their own m_prev and m_next. CreateObjectFromModule
 * and DestroyInModule belong together: the first takes a reference on a listed library of that
 * name, the second gives it back. DestroyAll takes classes down before libraries.
 */
#include "core/object/FcModuleRegistry.h"

#include "core/object/FcModule.h"
#include "core/object/FcModuleLibrary.h"
#include "core/object/FiClass.h"

#include <cstring>
#include <new>

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte comparison of two terminated texts that ignores the case of ASCII
// letters only, whatever the locale.
bool EqualIgnoringCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (;; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) {
            return false;
        }
        // The bytes already match, so a zero here means both texts ended together. "FCore" equals
        // "fcore", while "FCore" and "FCor" part at the 'e'.
        if (*a == 0) {
            return true;
        }
    }
}

} // namespace

FcModuleRegistry* FcModuleRegistry::Instance()
{
    // Made in static storage on first use (so it can never fail) and never
    // destroyed: the program ends without tearing its registries down, and
    // static objects destroyed at exit must not pull it away from others.
    alignas(FcModuleRegistry) static unsigned char s_storage[sizeof(FcModuleRegistry)];
    static FcModuleRegistry* s_registry = new (s_storage) FcModuleRegistry();
    return s_registry;
}

FcModuleRegistry::FcModuleRegistry() = default;

FcModuleRegistry::~FcModuleRegistry()
{
    // This has to come before the modules are deleted, because DeleteLibrary walks the module
    // list.
    DestroyAll();
    while (m_modules != nullptr) {
        FcModule* module = m_modules;
        m_modules = module->Next();
        delete module;
    }
}

FcModule* FcModuleRegistry::RegisterModule(const char* name, u32 buildKind, u32 linkKind, const char* platform)
{
    if (name == nullptr) {
        return nullptr;
    }
    FcModule* existing = FindModule(name);
    // A repeated name, in any letter case, gives back the first module; the new kinds and platform
    // are ignored.
    if (existing != nullptr) {
        return existing;
    }
    FcModule* module = new (std::nothrow) FcModule(name, buildKind, linkKind, platform, m_loadingLibrary);
    if (module == nullptr) {
        return nullptr;
    }
    // An empty list has no node to insert before, so the first module simply becomes the head.
    if (m_modules != nullptr) {
        FcListNode::InsertBefore(module, m_modules);
    }
    m_modules = module;
    return module;
}

void FcModuleRegistry::UnregisterModule(const char* name)
{
    FcModule* module = FindModule(name);
    if (module == nullptr) {
        return;
    }
    // The head moves on first, or m_modules would point at a deleted module.
    if (module == m_modules) {
        m_modules = module->Next();
    }
    delete module;
}

FcModule* FcModuleRegistry::FindModule(const char* name) const
{
    for (FcModule* module = m_modules; module != nullptr; module = module->Next()) {
        if (EqualIgnoringCase(module->name, name)) {
            return module;
        }
    }
    return nullptr;
}

FiClass* FcModuleRegistry::FindClass(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (FiClass* c = m_classes; c != nullptr; c = c->GetNext()) {
        if (c->GetName() == name) {
            return c;
        }
    }
    return nullptr;
}

FiClass* FcModuleRegistry::FindClass(const FcString& name) const
{
    for (FiClass* c = m_classes; c != nullptr; c = c->GetNext()) {
        if (c->GetName() == name) {
            return c;
        }
    }
    return nullptr;
}

bool FcModuleRegistry::EnterClass(FiClass* c)
{
    // A class belongs to one registry at most and a name is entered once. Linking a listed class
    // again would overwrite its neighbours and break the list.
    if (c == nullptr || c->m_registry != nullptr || FindClass(c->GetName()) != nullptr) {
        return false;
    }
    c->m_prev = nullptr;
    c->m_next = m_classes;
    if (m_classes != nullptr) {
        m_classes->m_prev = c;
    }
    m_classes = c;
    c->m_registry = this;
    return true;
}

bool FcModuleRegistry::UnregisterClass(const FcString& name)
{
    FiClass* c = FindClass(name);
    if (c == nullptr) {
        return false;
    }
    // The head has to leave the class before Destroy ends it.
    if (c == m_classes) {
        m_classes = c->GetNext();
    }
    c->Destroy();
    return true;
}

void FcModuleRegistry::AddLiveObject(FiObject* object)
{
    // m_liveObjectsEnd points one past the last entry. When the table is full the object is left
    // out without any signal.
    if (object != nullptr && m_liveObjectsEnd < m_liveObjects + kLiveObjectCapacity) {
        *m_liveObjectsEnd++ = object;
    }
}

void FcModuleRegistry::RemoveLiveObject(FiObject* object)
{
    for (FiObject** entry = m_liveObjects; entry < m_liveObjectsEnd; ++entry) {
        if (*entry == object) {
            // Later entries move down one place, which keeps their order: removing B from A, B, C
            // leaves A, C and clears the third slot. An object entered twice loses only its first
            // entry.
            for (FiObject** later = entry + 1; later < m_liveObjectsEnd; ++later) {
                later[-1] = *later;
            }
            --m_liveObjectsEnd;
            *m_liveObjectsEnd = nullptr;
            return;
        }
    }
}

FcModuleLibrary* FcModuleRegistry::LoadLibrary(const char* name)
{
    FcModuleLibrary* library = FindLibrary(name);
    if (library != nullptr) {
        // Each successful call takes a reference, to be given back through ReleaseLibrary.
        ++library->reference_count;
    }
    // Nothing is ever loaded from a name: there are no module images, and a
    // name that comes from a file must not reach a loader.
    return library;
}

FcModuleLibrary* FcModuleRegistry::FindLibrary(const char* name) const
{
    FcModuleLibrary* found = nullptr;
    if (name != nullptr) {
        for (FcModuleLibrary* library = m_libraries; library != nullptr; library = library->Next()) {
            if (EqualIgnoringCase(library->Name(), name)) {
                // The search goes on after a match, so the last one in the list wins. As libraries
                // are added at the head, that is the one entered earliest under this name.
                found = library;
            }
        }
    }
    return found;
}

bool FcModuleRegistry::IsListedLibrary(const FcModuleLibrary* library) const
{
    // Only addresses are compared; the library passed in is not read.
    for (const FcModuleLibrary* l = m_libraries; l != nullptr; l = l->Next()) {
        if (l == library) {
            return true;
        }
    }
    return false;
}

void FcModuleRegistry::DeleteLibrary(FcModuleLibrary* library)
{
    if (library == m_libraries) {
        m_libraries = library->Next();
    }
    // Otherwise modules registered later would be given a pointer to the deleted library.
    if (library == m_loadingLibrary) {
        m_loadingLibrary = nullptr;
    }
    // Modules keep no pointer to a library that is gone.
    for (FcModule* module = m_modules; module != nullptr; module = module->Next()) {
        if (module->library == library) {
            module->library = nullptr;
        }
    }
    delete library;
}

void FcModuleRegistry::ReleaseLibrary(FcModuleLibrary* library)
{
    if (library == nullptr || !IsListedLibrary(library)) {
        return;
    }
    // A count of zero stays at zero instead of wrapping round to 0xFFFFFFFF.
    if (library->reference_count != 0) {
        --library->reference_count;
    }
    // A library whose classes still have live instances stays listed with a count of zero, and
    // UnloadIdleLibraries can remove it later.
    if (library->reference_count == 0 && library->CanUnload()) {
        DeleteLibrary(library);
    }
}

void FcModuleRegistry::UnloadIdleLibraries()
{
    FcModuleLibrary* library = m_libraries;
    while (library != nullptr) {
        // Read before DeleteLibrary can free the node that holds the link.
        FcModuleLibrary* following = library->Next();
        if (library->reference_count == 0 && library->CanUnload()) {
            DeleteLibrary(library);
        }
        library = following;
    }
}

FcModuleLibrary* FcModuleRegistry::EnterLibrary(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    FcModuleLibrary* library = new (std::nothrow) FcModuleLibrary(name, this);
    if (library == nullptr) {
        return nullptr;
    }
    // Name() reads as empty after a failed copy, so a name that was empty to begin with is let
    // through.
    if (*library->Name() == 0 && *name != 0) {
        delete library; // the name could not be copied
        return nullptr;
    }
    library->reference_count = 1;
    if (m_libraries != nullptr) {
        FcListNode::InsertBefore(library, m_libraries);
    }
    m_libraries = library;
    return library;
}

FiObject* FcModuleRegistry::CreateObjectFromModule(const FiClass* interfaceClass, const char* moduleName)
{
    if (interfaceClass == nullptr || moduleName == nullptr) {
        return nullptr;
    }
    FcModuleLibrary* library = LoadLibrary(moduleName);
    FiObject* kept = nullptr;
    for (FiClass* c = m_classes; c != nullptr; c = c->GetNext()) {
        const FcModule* module = c->GetModule();
        // The module name must match exactly here, though LoadLibrary ignored case: "fcore" finds
        // a library named "FCore" but no class of a module with that spelling.
        if (!c->IsDerivedFrom(interfaceClass) || module == nullptr || module->name == nullptr ||
            std::strcmp(module->name, moduleName) != 0) {
            continue;
        }
        FiObject* made = c->CreateInstance(FcString());
        if (made == nullptr) {
            continue;
        }
        // The factory decides what is built, so the object itself is checked against the interface
        // before it is kept.
        if (!made->IsA(interfaceClass)) {
            made->Destroy();
            continue;
        }
        // A module with two implementations of one interface: the later one
        // in the list is kept, and the earlier instance is not leaked.
        if (kept != nullptr) {
            kept->Destroy();
        }
        kept = made;
    }
    // With no object to hand out, the reference taken by LoadLibrary goes back at once. Otherwise
    // it lasts until DestroyInModule.
    if (kept == nullptr && library != nullptr) {
        ReleaseLibrary(library);
    }
    return kept;
}

void FcModuleRegistry::DestroyInModule(FiObject*& holder, const char* moduleName)
{
    if (holder == nullptr) {
        return;
    }
    // The class is looked up before Destroy, since the object cannot be asked afterwards.
    const FiClass* c = holder->GetClass();
    const bool fromLibrary = c != nullptr && c->GetModule() != nullptr && c->GetModule()->library != nullptr;
    holder->Destroy();
    holder = nullptr;
    if (fromLibrary) {
        // The library is found again by name, so this should be the name the object was created
        // with. ReleaseLibrary ignores the null of a failed search.
        ReleaseLibrary(FindLibrary(moduleName));
    }
}

void FcModuleRegistry::DestroyAll()
{
    while (m_classes != nullptr) {
        FiClass* c = m_classes;
        // Moving the head first means the list no longer starts at the class being destroyed.
        m_classes = c->GetNext();
        c->Destroy();
    }
    while (m_libraries != nullptr) {
        // DeleteLibrary advances the head, which ends the loop. Reference counts and live
        // instances are not consulted here.
        DeleteLibrary(m_libraries);
    }
}
