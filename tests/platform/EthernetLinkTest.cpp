// The console's Ethernet link: the bound address's interface, and the
// answer a pad script forces with its "link up|down" lines.
#include "platform/input/ScriptedPadCalls.h"
#include "platform/net/EthernetLink.h"
#include "platform/net/NetSettings.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace platform;

TEST(EthernetLink, TheBoundAddressesInterfaceOrAForcedAnswer)
{
    RegisterNetSettings();
    unsetenv(PlatformSettings::EnvironmentName("net-address").c_str());
    // Loopback addresses lie on an interface that is always up.
    PlatformSettings::Instance().Set("net-address", "127.0.0.7");
    EXPECT_TRUE(IsEthernetLinkUp());
    // An address of no interface of this machine has no link.
    PlatformSettings::Instance().Set("net-address", "203.0.113.9");
    EXPECT_FALSE(IsEthernetLinkUp());
    SetEthernetLinkOverride(LinkOverride::Up);
    EXPECT_TRUE(IsEthernetLinkUp());
    SetEthernetLinkOverride(LinkOverride::Down);
    PlatformSettings::Instance().Set("net-address", "127.0.0.7");
    EXPECT_FALSE(IsEthernetLinkUp());
    SetEthernetLinkOverride(LinkOverride::None);
    PlatformSettings::Instance().Unset("net-address");
}

TEST(EthernetLink, PadScriptsPullAndPlugTheCable)
{
    ScriptedPadCalls pads;
    std::string error;
    EXPECT_FALSE(pads.Parse("3 link sideways\n", error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_FALSE(pads.Parse("3 link down now\n", error));
    ASSERT_TRUE(pads.Parse("0 insert 0\n2 link down\n4 link up\n", error)) << error;
    const LinkOverride expected[] = {LinkOverride::None, LinkOverride::None, LinkOverride::Down,
                                     LinkOverride::Down, LinkOverride::Up};
    for (const LinkOverride state : expected) {
        std::uint32_t inserted = 0;
        std::uint32_t removed = 0;
        pads.GetChanges(inserted, removed);
        EXPECT_EQ(GetEthernetLinkOverride(), state);
    }
    SetEthernetLinkOverride(LinkOverride::None);
}
