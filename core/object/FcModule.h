#pragma once

#include "core/containers/FcListNode.h"

class FcModuleLibrary;

// A registered module: a named registration record that every class names
// (the module that registered it). Services are created by module name.
class FcModule : public FcListNode {
public:
    static constexpr u32 kBuildDebug = 0;
    static constexpr u32 kBuildOptimised = 1;
    static constexpr u32 kBuildInvalid = 2;
    static constexpr u32 kLinkStatic = 0;
    static constexpr u32 kLinkDynamic = 1;
    static constexpr u32 kLinkInvalid = 2;

    FcModule(const char* moduleName, u32 build, u32 link, const char* platformTag, FcModuleLibrary* owner)
        : name(moduleName), build_kind(build), link_kind(link), platform(platformTag), library(owner)
    {
    }

    FcModule* Next() const { return static_cast<FcModule*>(next); }

    // "Debug", "Optimised"; "Invalid" for any other value.
    static const char* BuildKindName(u32 kind);
    // "Static", "Dynamic"; "Invalid" for any other value.
    static const char* LinkKindName(u32 kind);

    const char* name;        // the caller's text, not copied
    u32 build_kind;
    u32 link_kind;
    const char* platform;    // platform and toolchain tag of the build
    FcModuleLibrary* library; // the library that was loading at registration, or null
};

// The platform tag with which every module of this program registers.
extern const char* const kModulePlatformTag;

// Module getters register their module on first use (build kind optimised,
// link kind static, the platform tag) and cache it. Define one with
//     FC_DEFINE_MODULE(GetSoundModule, "FSound")
// and declare it where classes need it: FcModule* GetSoundModule();
FcModule* RegisterProgramModule(const char* name);

#define FC_DEFINE_MODULE(Getter, ModuleName)                \
    FcModule* Getter()                                      \
    {                                                       \
        static FcModule* s_module = nullptr;                \
        if (s_module == nullptr) {                          \
            s_module = RegisterProgramModule(ModuleName);   \
        }                                                   \
        return s_module;                                    \
    }

// "FCore": the root classes and the engine core.
FcModule* GetCoreModule();
// "Quintavale": every game class.
FcModule* GetGameModule();

// The exit-time stub of a module getter: unregisters the module by name from
// the program's registry. The program never runs it on its own.
void UnregisterModuleAtExit(const char* name);
