/*
 * Registers the program's own modules and turns build and link kinds into text. The getters
 * defined here go through RegisterProgramModule on first use and cache its result.
 */
#include "core/object/FcModule.h"

#include "core/object/FcModuleRegistry.h"

const char* const kModulePlatformTag = "Linux x86-64, g++ C++20";

const char* FcModule::BuildKindName(u32 kind)
{
    switch (kind) {
    case kBuildDebug:
        return "Debug";
    case kBuildOptimised:
        return "Optimised";
    default:
        return "Invalid";
    }
}

const char* FcModule::LinkKindName(u32 kind)
{
    switch (kind) {
    case kLinkStatic:
        return "Static";
    case kLinkDynamic:
        return "Dynamic";
    default:
        return "Invalid";
    }
}

FcModule* RegisterProgramModule(const char* name)
{
    return FcModuleRegistry::Instance()->RegisterModule(name, FcModule::kBuildOptimised, FcModule::kLinkStatic,
                                                        kModulePlatformTag);
}

// A null from a failed registration leaves the cache empty, so the next call tries again.
FC_DEFINE_MODULE(GetCoreModule, "FCore")
FC_DEFINE_MODULE(GetGameModule, "Quintavale")

void UnregisterModuleAtExit(const char* name)
{
    FcModuleRegistry::Instance()->UnregisterModule(name);
}
