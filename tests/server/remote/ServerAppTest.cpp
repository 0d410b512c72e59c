// The stand-alone server application: it stands back when another
// application claims the program, hosts under its name, and a loop with no
// session steps nothing.
#include "core/object/FcModuleRegistry.h"
#include "platform/kernel/TerminationSignal.h"
#include "platform/settings/PlatformSettings.h"
#include "server/remote/qcServerApp.h"
#include "tests/server/remote/FakeNetworkDevices.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts with an app that is created but not yet run, on the fake network. The fixture
// touches process-wide state (settings, class load policies, the termination request, the fake
// network), so TearDown has to put it back or one test would alter the next.
class ServerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNetwork::Instance().Reset();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        settings.Set("resource-dir", GeneratedContentFolder());
        settings.Set("server-sleep-ms", "0");
        settings.Set("server-step-ms", "20");
        // The resources step skips these classes for good; put them back.
        for (const char* name : {"FiTextureImage", "FcFont", "FiSceneNode"}) {
            // A class that is not registered is skipped, so m_policies holds only non-null
            // pointers and TearDown can write through them unchecked.
            if (FiClass* c = FcModuleRegistry::Instance()->FindClass(name)) {
                m_policies.push_back({c, c->load_policy});
            }
        }
        app = qcServerApp::Create();
        // A fatal failure here skips the test body but TearDown still runs, which is why TearDown
        // checks app for null.
        ASSERT_NE(app, nullptr);
        app->device_module = kFakeDeviceModule;
    }
    void TearDown() override
    {
        if (app != nullptr) {
            app->Destroy();
        }
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        // SetUp does not set race-laps. It is on this list because one test sets it, and a value
        // of 300 left behind would make later runs refuse to start.
        for (const char* name : {"resource-dir", "server-sleep-ms", "server-step-ms", "race-laps"}) {
            settings.Unset(name);
        }
        for (const auto& [c, policy] : m_policies) {
            c->load_policy = policy;
        }
        // A request that stayed raised would end the loop of the next test that runs an app.
        platform::ClearTerminationRequest();
        FakeNetwork::Instance().Reset();
    }

    static FcArray<FcString> Args(std::initializer_list<const char*> list)
    {
        FcArray<FcString> args;
        for (const char* a : list) {
            args.Add(FcString(a));
        }
        return args;
    }

    qcServerApp* app = nullptr;

private:
    std::vector<std::pair<FiClass*, s32>> m_policies;
};

}  // namespace

TEST_F(ServerAppTest, StandsBackForAnotherApplication)
{
    EXPECT_FALSE(app->IsMainApplication());
    EXPECT_EQ(qcServerApp::GetStaticClass()->GetParent(), FiApp::GetStaticClass());
}

TEST_F(ServerAppTest, HostsUnderItsNameOrTheFirstArgument)
{
    struct Case {
        FcArray<FcString> args;
        const char16_t* name;
    };
    const Case cases[] = {{Args({}), u"Quintavale server"}, {Args({"box", "ignored"}), u"box"}};
    for (const Case& c : cases) {
        // The fixture's app stays idle here, as each case runs an app of its own. The reset makes
        // the hosted name and the device counts belong to this run alone.
        FakeNetwork::Instance().Reset();
        qcServerApp* run = qcServerApp::Create();
        ASSERT_NE(run, nullptr);
        run->device_module = kFakeDeviceModule;
        // Bounds the loop, so Run comes back with 0 although no termination is requested.
        run->max_turns = 3;
        EXPECT_EQ(run->Run(c.args), 0);
        EXPECT_TRUE(FakeNetwork::Instance().hosted_name == FcUnicodeString(c.name));
        // No console of its own: the first console joins as connection 0.
        EXPECT_FALSE(FakeNetwork::Instance().host_reserved_zero);
        EXPECT_TRUE(FakeNetwork::Instance().joinable);
        // Shut down: the session is left and nothing is held.
        EXPECT_EQ(run->server, nullptr);
        EXPECT_EQ(run->manager, nullptr);
        EXPECT_EQ(GetNetworkDevices().host, nullptr);
        EXPECT_EQ(FakeNetwork::Instance().devices_destroyed, FakeNetwork::Instance().devices_made);
        run->Destroy();
    }
}

TEST_F(ServerAppTest, ATerminationSignalEndsTheLoop)
{
    // Raised before Run and with no max_turns set, so the request is what has to bring Run back.
    platform::RequestTermination();
    EXPECT_EQ(app->Run(Args({})), 0);
    EXPECT_EQ(app->manager, nullptr);
}

TEST_F(ServerAppTest, WithoutASessionItDoesNotRun)
{
    FakeNetwork::Instance().fail_host = true;
    // A limit in case the loop starts after all; the event count of 0 below shows that it did not.
    app->max_turns = 5;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->Run(Args({})), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be hosted"), std::string::npos) << said;
    EXPECT_EQ(app->server, nullptr);
    EXPECT_EQ(app->manager, nullptr);
    EXPECT_EQ(app->GetEventCount(), 0u);
}

TEST_F(ServerAppTest, BadSettingsAreRefusedByName)
{
    platform::PlatformSettings::Instance().Set("race-laps", "300");
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->Run(Args({})), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("race-laps '300'"), std::string::npos) << said;
    // The refusal comes before a network device is made, so there is nothing to shut down.
    EXPECT_EQ(FakeNetwork::Instance().devices_made, 0u);
}
