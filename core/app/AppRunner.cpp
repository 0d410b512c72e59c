/*
 * Picks one application class from the class registry, creates a single object of it, runs it and
 * destroys it, passing back the result. A program's main goes through option parsing first, then
 * the search, the run and a last check of standard output; the other two entries skip the command
 * line. Whichever way the object is found, running and destroying are one step, so no caller is
 * left holding the application.
 */
#include "core/app/AppRunner.h"

#include "core/app/FiApp.h"
#include "core/object/FcModuleLibrary.h"
#include "core/object/FcModuleRegistry.h"
#include "platform/settings/ProgramOptions.h"

#include <cstdio>
#include <string>

namespace {

// The base is compared by itself because IsDerivedFrom does not count a class as derived from
// itself.
bool IsCandidate(const FiClass* c, const FiClass* base)
{
    return c->GetFactory() != nullptr && (c == base || c->IsDerivedFrom(base));
}

// A new instance of the class as an application, or null (no object, or an
// object that is not an application after all, which is destroyed).
FiApp* CreateApplication(FiClass* c)
{
    FiObject* object = c->CreateInstance(FcString::GetEmpty());
    FiApp* app = CastObject<FiApp>(object);
    // When creation gave no object the cast is null too, and there is nothing to destroy.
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
        // A refused candidate has already been constructed, so application constructors and
        // destructors must tolerate being run without Run in between.
        app->Destroy();
    }
    // Pass 2: the first candidate that can be made at all.
    for (FiClass* c = registry->GetClasses(); c != nullptr; c = c->GetNext()) {
        // Pass 1 destroyed what it made, so the object is created afresh: with A and B both
        // declining, A is made twice and B once.
        if (IsCandidate(c, base)) {
            if (FiApp* app = CreateApplication(c)) {
                return app;
            }
        }
    }
    return nullptr;
}

// The program's file name, for messages.
std::string ProgramName(const char* path)
{
    // A null or empty path gives "program"; "/opt/bin/race" gives "race".
    const std::string text = path != nullptr && *path != 0 ? path : "program";
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

s32 RunAndDestroy(FiApp* app, const FcArray<FcString>& args)
{
    // The result is saved first, since the object is gone after Destroy.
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
    // A module that is not found does not end the call; the class is still looked up by name.
    FcModuleLibrary* library = moduleName != nullptr ? registry->LoadLibrary(moduleName) : nullptr;

    s32 result = -1;
    FiClass* c = registry->FindClass(className);
    if (c != nullptr && c->IsDerivedFrom(FiApp::GetStaticClass())) {
        if (FiApp* app = CreateApplication(c)) {
            result = RunAndDestroy(app, args);
        }
    }

    // Released last, so the library stays held until the application has been destroyed.
    if (library != nullptr) {
        registry->ReleaseLibrary(library);
    }
    return result;
}

int RunProgramMain(int argc, char** argv, FiClass* applicationBase, const char* usage)
{
    // The platform layer's own options (drive folders, language) are taken
    // out first; the application sees the rest, in order.
    const std::string program = ProgramName(argc > 0 && argv != nullptr ? argv[0] : nullptr);
    platform::ProgramOptions options(program,
                                     usage != nullptr ? usage : "usage: " + program + " [option...] [argument...]",
                                     usage != nullptr ? "" : "Runs the application with the arguments.");
    options.AcceptPlatformSettings();
    options.PassUnknownOptions();
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    FcArray<FcString> args;
    for (const std::string& text : options.Operands()) {
        const FcString arg(text.c_str());
        // An empty copy of a non-empty text means the string got no memory; an argument that
        // really is empty passes.
        if (args.Add(arg) == nullptr || (arg.IsEmpty() && !text.empty())) {
            std::fprintf(stderr, "%s: out of memory for the launch arguments\n", program.c_str());
            return 1;
        }
    }
    FiApp* app = FindMainApplication(applicationBase);
    if (app == nullptr) {
        std::fprintf(stderr, "%s: no application object could be made: no application class is registered, "
                             "or none could be created\n", program.c_str());
        return 1;
    }
    const s32 result = RunAndDestroy(app, args);
    const bool written = platform::FinishStandardOutput(program);
    // Values outside 0 to 255 become 1, as a POSIX exit status keeps only the low 8 bits and 256
    // would read as success. Failed output changes only a result of 0: 0 becomes 1, while 3 stays
    // 3.
    return result >= 0 && result <= 255 ? (result == 0 && !written ? 1 : result) : 1;
}
