#include "core/app/AppRunner.h"

#include "core/app/FiApp.h"
#include "core/object/FcModuleLibrary.h"
#include "core/object/FcModuleRegistry.h"
#include "platform/files/HostPaths.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/kernel/Language.h"
#include "platform/settings/PlatformSettings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool IsCandidate(const FiClass* c, const FiClass* base)
{
    return c->GetFactory() != nullptr && c->IsDerivedFrom(base);
}

// A new instance of the class as an application, or null (no object, or an
// object that is not an application after all, which is destroyed).
FiApp* CreateApplication(FiClass* c)
{
    FiObject* object = c->CreateInstance(FcString::GetEmpty());
    FiApp* app = CastObject<FiApp>(object);
    if (app == nullptr && object != nullptr) {
        object->Destroy();
    }
    return app;
}

FiApp* FindMainApplication(FiClass* applicationBase)
{
    FiClass* base = applicationBase != nullptr ? applicationBase : FiApp::GetStaticClass();
    if (base == nullptr) {
        return nullptr;
    }
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    // Pass 1: the first candidate that claims the entry.
    for (FiClass* c = registry->GetClasses(); c != nullptr; c = c->GetNext()) {
        if (!IsCandidate(c, base)) {
            continue;
        }
        FiApp* app = CreateApplication(c);
        if (app == nullptr) {
            continue;
        }
        if (app->IsMainApplication()) {
            return app;
        }
        app->Destroy();
    }
    // Pass 2: the first candidate that can be made at all.
    for (FiClass* c = registry->GetClasses(); c != nullptr; c = c->GetNext()) {
        if (IsCandidate(c, base)) {
            if (FiApp* app = CreateApplication(c)) {
                return app;
            }
        }
    }
    return nullptr;
}

s32 RunAndDestroy(FiApp* app, const FcArray<FcString>& args)
{
    const s32 result = app->Run(args);
    app->Destroy();
    return result;
}

} // namespace

s32 RunMainApplication(const FcArray<FcString>& args, FiClass* applicationBase)
{
    FiApp* app = FindMainApplication(applicationBase);
    return app != nullptr ? RunAndDestroy(app, args) : -1;
}

s32 RunApplicationByName(const char* moduleName, const char* className, const FcArray<FcString>& args)
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FcModuleLibrary* library = moduleName != nullptr ? registry->LoadLibrary(moduleName) : nullptr;

    s32 result = -1;
    FiClass* c = registry->FindClass(className);
    if (c != nullptr && c->IsDerivedFrom(FiApp::GetStaticClass())) {
        if (FiApp* app = CreateApplication(c)) {
            result = RunAndDestroy(app, args);
        }
    }

    if (library != nullptr) {
        registry->ReleaseLibrary(library);
    }
    return result;
}

int RunProgramMain(int argc, char** argv, FiClass* applicationBase)
{
    // The platform layer's own options (drive folders, language) are taken
    // out first; the application sees the rest, in order.
    std::vector<std::string> launch;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        launch.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    platform::HostPaths::RegisterSettings();
    platform::RegisterKernelSettings();
    platform::RegisterGraphicsSettings();
    std::string error;
    if (!platform::PlatformSettings::Instance().TakeOptions(launch, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    FcArray<FcString> args;
    for (const std::string& text : launch) {
        const FcString arg(text.c_str());
        if (args.Add(arg) == nullptr || (arg.IsEmpty() && !text.empty())) {
            std::fprintf(stderr, "out of memory for the launch arguments\n");
            return 1;
        }
    }
    FiApp* app = FindMainApplication(applicationBase);
    if (app == nullptr) {
        std::fprintf(stderr, "no application object could be made: no application class is registered, "
                             "or none could be created\n");
        return 1;
    }
    const s32 result = RunAndDestroy(app, args);
    return result >= 0 && result <= 255 ? result : 1;
}
