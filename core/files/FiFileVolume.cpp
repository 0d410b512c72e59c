/*
 * Defines the module and abstract class of file volumes, and makes a concrete volume by asking the
 * module registry for one.
 */
#include "core/files/FiFileVolume.h"

#include "core/object/FcModuleRegistry.h"

FC_DEFINE_MODULE(GetFileModule, "FFile")

FC_DEFINE_ABSTRACT_CLASS(FiFileVolume, FiObject, GetFileModule)
{
}

FiFileVolume* CreateFileVolume(const char* moduleName)
{
    return static_cast<FiFileVolume*>(
        FcModuleRegistry::Instance()->CreateObjectFromModule(FiFileVolume::GetStaticClass(), moduleName));
}
