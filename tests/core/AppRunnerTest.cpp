/*
 * Checks how RunMainApplication, RunApplicationByName and RunProgramMain choose an application
 * class, create it, run it and destroy it. The test applications append each step to g_events: "+"
 * for construction, "?" for being asked, a line for running and "-" for destruction. Most checks
 * compare that whole list, so the order of the steps counts as much as their presence. A
 * scenario's static class is handed to the runner as the base to search from. g_events and
 * g_result are globals, which the fixture resets before each test.
 */
#include "core/app/AppRunner.h"
#include "core/app/FiApp.h"

#include "core/memory/FcHeap.h"
#include "core/object/FcModuleLibrary.h"
#include "core/object/FcModuleRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each scenario gathers its application classes under an abstract base of its
// own, so that the runner, walking from that base, sees only them. Classes
// are defined (and so registered) in the order written; the newest lies
// nearest the head of the class list.
namespace {
std::vector<std::string> g_events;
s32 g_result = 5; // what every test application's Run returns
} // namespace

// An application that notes its life in g_events and answers the entry's
// question as told. (The registered parent of each test application is its
// scenario; in C++ they share this template.)
template <bool kClaims>
class tNotingApp : public FiApp {
public:
    explicit tNotingApp(const char* tag) : m_tag(tag) { g_events.push_back(Tag() + "+"); }
    // Copies note a "+" as well, so every "-" has its partner and a runner that copied an
    // application would show up in the list.
    tNotingApp(const tNotingApp& other) : FiApp(other), m_tag(other.m_tag) { g_events.push_back(Tag() + "+"); }
    ~tNotingApp() override { g_events.push_back(Tag() + "-"); }

    s32 Run(const FcArray<FcString>& args) override
    {
        // The count is that of the concrete class alone. "1 live" therefore shows that an earlier
        // instance of the same class, made only to be asked, is already gone.
        std::string line = Tag() + " runs with " + std::to_string(GetClass()->GetLiveInstances()) + " live:";
        for (const FcString& arg : args) {
            line += std::string(" ") + arg.GetChars();
        }
        g_events.push_back(line);
        return g_result;
    }
    bool IsMainApplication() const override
    {
        g_events.push_back(Tag() + "?");
        return kClaims;
    }

private:
    // Returns a std::string because two character pointers cannot be joined with +.
    std::string Tag() const { return m_tag; }
    // Points at the literal that T_APP makes from the class name, which outlives every instance,
    // so the destructor can still use it.
    const char* m_tag;
};

// The C++ base is the shared template, while the registered parent is Base, and the runner's
// search follows the latter. The class name doubles as the tag: T_APP(tPairClient, tPairScenario,
// true) logs "tPairClient+".
#define T_APP(Name, Base, Claims)                 \
    class Name : public tNotingApp<Claims> {      \
        FC_DECLARE_CLASS(Name);                   \
        Name() : tNotingApp<Claims>(#Name) {}     \
    };                                            \
    FC_DEFINE_CLASS(Name, Base, GetAppModule) {}

#define T_SCENARIO(Name)                          \
    class Name : public FiApp {                   \
        FC_DECLARE_ABSTRACT_CLASS(Name);          \
    };                                            \
    FC_DEFINE_ABSTRACT_CLASS(Name, FiApp, GetAppModule) {}

// As in the game's build: the server registers after the client, so it lies
// nearer the head and is asked first.
T_SCENARIO(tPairScenario)
T_APP(tPairClient, tPairScenario, true)
T_APP(tPairServer, tPairScenario, false)

T_SCENARIO(tLoneScenario)
T_APP(tLoneServer, tLoneScenario, false)

T_SCENARIO(tBothClaimScenario)
T_APP(tOlderClaimer, tBothClaimScenario, true)
T_APP(tNewerClaimer, tBothClaimScenario, true)

// Derived through an intermediate abstract class.
T_SCENARIO(tIndirectScenario)
class tIndirectBase : public FiApp {
    FC_DECLARE_ABSTRACT_CLASS(tIndirectBase);
};
FC_DEFINE_ABSTRACT_CLASS(tIndirectBase, tIndirectScenario, GetAppModule) {}
// Its registered parent is tIndirectBase, so it lies two steps below the class that the runner is
// given.
T_APP(tIndirectApp, tIndirectBase, true)

T_SCENARIO(tEmptyScenario)

namespace {

// An empty list gives an empty array, and the run line then ends right after "live:".
FcArray<FcString> Args(std::initializer_list<const char*> texts)
{
    FcArray<FcString> args;
    for (const char* text : texts) {
        args.Add(FcString(text));
    }
    return args;
}

using Events = std::vector<std::string>;

class AppRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        // The test of exit statuses leaves -5 here, which would otherwise reach whichever test
        // runs next.
        g_result = 5;
    }
};

TEST_F(AppRunnerTest, FiAppIsAnAbstractClassOfModuleFApp)
{
    FiClass* app = FiApp::GetStaticClass();
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(app->GetName().GetChars(), "FiApp");
    EXPECT_EQ(app->GetParent(), FiObject::GetStaticClass());
    // Having no factory is what marks the class as abstract here.
    EXPECT_EQ(app->GetFactory(), nullptr);
    EXPECT_STREQ(GetAppModule()->name, "FApp");
    EXPECT_EQ(app->GetModule(), GetAppModule());
    EXPECT_EQ(FcModuleRegistry::Instance()->FindClass("FiApp"), app);
}

TEST_F(AppRunnerTest, RefusingApplicationsAreMadeAndDestroyedBeforeTheClaimerRuns)
{
    const s32 result = RunMainApplication(Args({"connect", "fullscreen"}), tPairScenario::GetStaticClass());
    EXPECT_EQ(result, 5);
    // Nothing stands between the client's "?" and its run: the instance that claimed is the one
    // that runs, not a new one.
    EXPECT_EQ(g_events, (Events{"tPairServer+", "tPairServer?", "tPairServer-", "tPairClient+", "tPairClient?",
                                "tPairClient runs with 1 live: connect fullscreen", "tPairClient-"}));
    EXPECT_EQ(tPairClient::GetStaticClass()->GetLiveInstances(), 0u);
    EXPECT_EQ(tPairServer::GetStaticClass()->GetLiveInstances(), 0u);
}

TEST_F(AppRunnerTest, WithNoClaimerTheFirstCandidateIsMadeAfreshAndRuns)
{
    EXPECT_EQ(RunMainApplication(Args({}), tLoneScenario::GetStaticClass()), 5);
    // The instance that refused is destroyed before the second is made, and the second runs
    // without being asked again.
    EXPECT_EQ(g_events, (Events{"tLoneServer+", "tLoneServer?", "tLoneServer-", "tLoneServer+",
                                "tLoneServer runs with 1 live:", "tLoneServer-"}));
    EXPECT_EQ(tLoneServer::GetStaticClass()->GetLiveInstances(), 0u);
}

TEST_F(AppRunnerTest, OfTwoClaimersTheNewestRuns)
{
    RunMainApplication(Args({"demo"}), tBothClaimScenario::GetStaticClass());
    // The older claimer leaves no trace, not even a "+", because the search ends at the first
    // claim.
    EXPECT_EQ(g_events, (Events{"tNewerClaimer+", "tNewerClaimer?", "tNewerClaimer runs with 1 live: demo",
                                "tNewerClaimer-"}));
}

TEST_F(AppRunnerTest, IntermediateClassesQualifyAbstractOnesNever)
{
    EXPECT_EQ(RunMainApplication(Args({}), tIndirectScenario::GetStaticClass()), 5);
    EXPECT_EQ(g_events, (Events{"tIndirectApp+", "tIndirectApp?", "tIndirectApp runs with 1 live:",
                                "tIndirectApp-"}));
}

TEST_F(AppRunnerTest, NoCandidateGivesMinusOneAndCreatesNothing)
{
    // Taken before Args({}) is built, so the empty argument array must not use the heap either.
    const u64 before = FcHeap::Instance().GetAllocationCount();
    EXPECT_EQ(RunMainApplication(Args({}), tEmptyScenario::GetStaticClass()), -1);
    EXPECT_EQ(FcHeap::Instance().GetAllocationCount(), before);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(AppRunnerTest, AClassThatCannotBeCreatedIsPassedOver)
{
    // The server's allocation fails: the client is asked next and runs.
    FcHeap::Instance().FailAllocations(1);
    // The empty argument array allocates nothing, so the one failure falls on the server's object.
    // The server never gets as far as its "+".
    EXPECT_EQ(RunMainApplication(Args({}), tPairScenario::GetStaticClass()), 5);
    FcHeap::Instance().FailAllocations(0);
    EXPECT_EQ(g_events, (Events{"tPairClient+", "tPairClient?", "tPairClient runs with 1 live:", "tPairClient-"}));

    // Nothing can be made at all: -1.
    g_events.clear();
    // Fails allocations 1 to 10 from now, enough to cover both the attempt to ask tLoneServer and
    // the later attempt to make it as the fallback.
    FcHeap::Instance().FailAllocations(1, 10);
    EXPECT_EQ(RunMainApplication(Args({}), tLoneScenario::GetStaticClass()), -1);
    FcHeap::Instance().FailAllocations(0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(AppRunnerTest, RunApplicationByNameRunsExactlyThatApplication)
{
    EXPECT_EQ(RunApplicationByName(nullptr, "tPairServer", Args({"resource/"})), 5);
    // There is no "?" in the list: an application chosen by name is not asked, so tPairServer runs
    // although it would refuse.
    EXPECT_EQ(g_events, (Events{"tPairServer+", "tPairServer runs with 1 live: resource/", "tPairServer-"}));

    g_events.clear();
    // Class names must match in case, and abstract classes such as tPairScenario and FiApp cannot
    // be run. A null name is refused as well.
    const char* refused[] = {"tpairserver", "tPairScenario", "FiApp", "FcClass", "fcOptimiser", "", nullptr};
    for (const char* name : refused) {
        EXPECT_EQ(RunApplicationByName(nullptr, name, Args({})), -1) << (name ? name : "null");
    }
    EXPECT_EQ(RunApplicationByName("Optimise", "fcOptimiser", Args({"resource/"})), -1);
    EXPECT_TRUE(g_events.empty());
    // The failed call with a library name must leave no library entry behind.
    EXPECT_EQ(FcModuleRegistry::Instance()->GetLibraries(), nullptr);
}

TEST_F(AppRunnerTest, RunApplicationByNameReleasesTheLibraryItObtained)
{
    FcModuleRegistry& registry = *FcModuleRegistry::Instance();
    // The test's own reference keeps the entry alive, so the count can be read after each call.
    FcModuleLibrary* library = registry.EnterLibrary("FPairApps");
    ASSERT_NE(library, nullptr);
    // Library names, unlike class names, match in any case. A count of 1 afterwards shows that the
    // runner gave back its own reference.
    EXPECT_EQ(RunApplicationByName("fpairapps", "tPairClient", Args({})), 5);
    EXPECT_EQ(library->reference_count, 1u);
    // The reference must also be given back when the library is found but the class is not.
    EXPECT_EQ(RunApplicationByName("FPairApps", "tNoSuchApp", Args({})), -1);
    EXPECT_EQ(library->reference_count, 1u);
    // Drops the last reference, which takes the library off the registry's list.
    registry.ReleaseLibrary(library);
    EXPECT_EQ(registry.GetLibraries(), nullptr);
}

TEST_F(AppRunnerTest, ProgramMainPassesArgvWithoutTheProgramName)
{
    char program[] = "quintavale";
    char connect[] = "connect";
    char fullscreen[] = "fullscreen";
    char* argv[] = {program, connect, fullscreen, nullptr};
    EXPECT_EQ(RunProgramMain(3, argv, tPairScenario::GetStaticClass()), 5);
    // Entries 0 to 4 are the server's "+", "?" and "-" and the client's "+" and "?", so the run
    // line is the sixth.
    EXPECT_EQ(g_events.at(5), "tPairClient runs with 1 live: connect fullscreen");

    // Results outside an exit status's range become 1.
    for (s32 result : {0, 255, -1, 256, -5}) {
        g_result = result;
        // A POSIX exit status keeps only the low 8 bits, so 256 would come out as 0 and look like
        // success. Here 255 stays 255, while 256, -1 and -5 become 1.
        const int expected = result >= 0 && result <= 255 ? result : 1;
        EXPECT_EQ(RunProgramMain(1, argv, tLoneScenario::GetStaticClass()), expected) << result;
    }
}

TEST_F(AppRunnerTest, ProgramMainWithoutApplicationsSaysSoAndFails)
{
    char program[] = "quintavale";
    char* argv[] = {program, nullptr};
    testing::internal::CaptureStderr();
    // The same empty search makes RunMainApplication return -1; as a program's exit status it has
    // to be 1.
    EXPECT_EQ(RunProgramMain(1, argv, tEmptyScenario::GetStaticClass()), 1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("no application"), std::string::npos) << error;
    EXPECT_TRUE(g_events.empty());
}

} // namespace
