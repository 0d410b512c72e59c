/*
 * Checks how the two network device interfaces are registered in the class system, and that
 * GuidEquals compares more than the leading part of a GUID.
 */
#include "core/object/FcModule.h"
#include "core/object/FiClass.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/FsGuid.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NetworkInterfaces, BothDevicesAreInterfacesOfTheNetworkModule)
{
    for (FiClass* c : {FiNetworkDeviceClient::GetStaticClass(), FiNetworkDeviceServer::GetStaticClass()}) {
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->GetModule(), nullptr);
        EXPECT_STREQ(c->GetModule()->name, "FNetwork");
        EXPECT_EQ(c->GetParent(), FiObject::GetStaticClass());
        // The classes can be looked up but not instantiated: asking for an instance gives null.
        EXPECT_EQ(c->CreateInstance(FcString()), nullptr);
    }
    EXPECT_STREQ(FiNetworkDeviceClient::GetStaticClass()->GetName().GetChars(), "FiNetworkDeviceClient");
    EXPECT_STREQ(FiNetworkDeviceServer::GetStaticClass()->GetName().GetChars(), "FiNetworkDeviceServer");
}

TEST(NetworkInterfaces, GuidsAreEqualOnlyInEveryPart)
{
    const FsGuid a{0x67972169, 0x2491, 0x4D4A, {0xB0, 0x5F, 0xD5, 0xD9, 0xF6, 0x52, 0xAD, 0x71}};
    EXPECT_TRUE(GuidEquals(a, a));
    FsGuid b = a;
    EXPECT_TRUE(GuidEquals(a, b));
    // Flips a single bit in the last byte, 0x71 to 0x70, which a comparison that stops early would
    // miss.
    b.data4[7] ^= 1;
    EXPECT_FALSE(GuidEquals(a, b));
    // Restored before each change, so that only one part differs at a time.
    b = a;
    b.data3 = 0;
    EXPECT_FALSE(GuidEquals(a, b));
    b = a;
    b.data1 = 0;
    EXPECT_FALSE(GuidEquals(a, b));
}
