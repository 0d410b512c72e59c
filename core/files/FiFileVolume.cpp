#include "core/files/FiFileVolume.h"

#include "core/object/FcClassIterator.h"
#include "core/object/FcClassPredicate.h"
#include "core/object/FcModuleRegistry.h"

#include <cstring>

FC_DEFINE_MODULE(GetFileModule, "FFile")

FC_DEFINE_ABSTRACT_CLASS(FiFileVolume, FiObject, GetFileModule)
{
}

FiFileVolume* CreateFileVolume(const char* moduleName)
{
    if (moduleName == nullptr) {
        return nullptr;
    }
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FcModuleLibrary* library = registry->LoadLibrary(moduleName);

    FiFileVolume* result = nullptr;
    const FcClassRelationPredicate derived(FiFileVolume::GetStaticClass(), FcClassRelationPredicate::kDerived);
    FcClassIterator classes(&derived);
    for (FiClass* c = classes.First(); c != nullptr; c = classes.Next()) {
        const FcModule* module = c->GetModule();
        if (module == nullptr || module->name == nullptr || std::strcmp(module->name, moduleName) != 0) {
            continue;
        }
        FiObject* made = c->CreateInstance(FcString());
        FiFileVolume* volume = CastObject<FiFileVolume>(made);
        if (made != nullptr && volume == nullptr) {
            made->Destroy();
        }
        // The last class walked wins; an earlier instance is not kept, and
        // not leaked either.
        if (result != nullptr) {
            result->Destroy();
        }
        result = volume;
    }
    if (result == nullptr && library != nullptr) {
        registry->ReleaseLibrary(library);
    }
    return result;
}
