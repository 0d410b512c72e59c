// A test program for the application runner: two application classes, one
// that claims the program entry and one that does not (like the game and the
// stand-alone server). The runner must make and drop the refusing one, run
// the claiming one with the launch arguments, and pass its result on as the
// exit status. Both live under a base class of their own, so that other
// application classes linked into the program do not take part.
#include "core/app/AppRunner.h"
#include "core/app/FiApp.h"

#include <cstdio>

class fxFixtureApp : public FiApp {
    FC_DECLARE_ABSTRACT_CLASS(fxFixtureApp);
};

// Answers true: runs, prints its arguments and returns how many there were.
class fxGameApp : public fxFixtureApp {
    FC_DECLARE_CLASS(fxGameApp);

    fxGameApp() { std::printf("fxGameApp: made\n"); }
    ~fxGameApp() override { std::printf("fxGameApp: gone\n"); }

    s32 Run(const FcArray<FcString>& args) override
    {
        std::printf("fxGameApp: run, %u live\n", GetClass()->GetLiveInstances());
        for (const FcString& arg : args) {
            std::printf("fxGameApp: argument [%s]\n", arg.GetChars());
        }
        return static_cast<s32>(args.count);
    }
    bool IsMainApplication() const override
    {
        std::printf("fxGameApp: asked\n");
        return true;
    }
};

// Answers false: made and dropped at once while the entry looks for its app.
class fxServerApp : public fxFixtureApp {
    FC_DECLARE_CLASS(fxServerApp);

    fxServerApp() { std::printf("fxServerApp: made\n"); }
    ~fxServerApp() override { std::printf("fxServerApp: gone\n"); }

    s32 Run(const FcArray<FcString>& args) override
    {
        std::printf("fxServerApp: run\n");
        return 100;
    }
    bool IsMainApplication() const override
    {
        std::printf("fxServerApp: asked\n");
        return false;
    }
};

FC_DEFINE_ABSTRACT_CLASS(fxFixtureApp, FiApp, GetAppModule) {}
// Registered in this order, so the server lies nearer the head and is asked first.
FC_DEFINE_CLASS(fxGameApp, fxFixtureApp, GetAppModule) {}
FC_DEFINE_CLASS(fxServerApp, fxFixtureApp, GetAppModule) {}

int main(int argc, char** argv)
{
    return RunProgramMain(argc, argv, fxFixtureApp::GetStaticClass(),
                          "usage: apprunner_fixture [option...] [argument...]\n"
                          "Runs the application runner over two test applications; the one that claims\n"
                          "the entry prints its arguments and exits with their number.\n");
}
