/*
 * Checks that a graphics device is made from the name of its module, and that a factory's result
 * is thrown away when it is no device. A small module declared here supplies the bad case: a class
 * derived from FiGraphicsDevice whose factory returns a plain object. The creation tests read the
 * class's live-instance counter, so an object left behind shows up as a number rather than passing
 * unseen. The last test looks the interface classes up in the module registry and compares them
 * with the console device's own class.
 */
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "services/device/TcDeviceHolder.h"

#include <gtest/gtest.h>

FC_DEFINE_MODULE(GetOddGraphicsModule, "FTestOddGraphics")

// What a factory of a graphics class may hand back by mistake.
class tcOddObject : public FiObject {
    FC_DECLARE_CLASS(tcOddObject);
};
FC_DEFINE_CLASS(tcOddObject, FiObject, GetOddGraphicsModule) {}

FiObject* MakeOddObject()
{
    return tcOddObject::Create();
}

// A graphics device class whose factory makes something that is no device.
class tcOddGraphicsDevice : public FiGraphicsDevice {
    FC_DECLARE_ABSTRACT_CLASS(tcOddGraphicsDevice);
};
// The factory is a plain function returning FiObject*, so its type does not show that the result
// is no device. Only a cast of the made instance can find that out.
FC_DEFINE_CLASS_GETTER(tcOddGraphicsDevice, "tcOddGraphicsDevice", FiGraphicsDevice, GetOddGraphicsModule,
                       &MakeOddObject, FcClass)
void tcOddGraphicsDevice::DescribeFields(FiClass*) {}

TEST(CreateGraphicsDevice, MakesTheConsoleDeviceByItsModuleName)
{
    // Counting from a baseline keeps the test independent of devices that were alive before it.
    const u32 before = fcGraphicsDeviceXbox::GetStaticClass()->GetLiveInstances();
    FiGraphicsDevice* device = CreateGraphicsDevice("FGraphicsDeviceXbox");
    ASSERT_NE(device, nullptr);
    EXPECT_NE(CastObject<fcGraphicsDeviceXbox>(device), nullptr);
    EXPECT_EQ(fcGraphicsDeviceXbox::Instance, device);
    EXPECT_EQ(fcGraphicsDeviceXbox::GetStaticClass()->GetLiveInstances(), before + 1);
    // Creation stops short of Init and Open, which are separate later calls.
    EXPECT_FALSE(device->IsInitialised());
    EXPECT_FALSE(device->IsOpen());
    // The pointer goes in by reference and comes back null; the device is destroyed and also gives
    // up its place as Instance.
    DestroyDevice(device, "FGraphicsDeviceXbox");
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(fcGraphicsDeviceXbox::Instance, nullptr);
    EXPECT_EQ(fcGraphicsDeviceXbox::GetStaticClass()->GetLiveInstances(), before);
}

TEST(CreateGraphicsDevice, OtherNamesGiveNothingAndLeaveNothing)
{
    // A name must match exactly, down to case and the trailing space, and a module without a
    // device class gives null too.
    const char* const names[] = {
        "fgraphicsdevicexbox", "FGRAPHICSDEVICEXBOX", "FGraphicsDeviceXBox", // letter case differs
        "FGraphics",                                                         // the interfaces' module
        "FCore", "FSceneGraph", "", "FGraphicsDeviceXbox ",
    };
    const u32 before = fcGraphicsDeviceXbox::GetStaticClass()->GetLiveInstances();
    for (const char* name : names) {
        EXPECT_EQ(CreateGraphicsDevice(name), nullptr) << '"' << name << '"';
    }
    EXPECT_EQ(CreateGraphicsDevice(nullptr), nullptr);
    EXPECT_EQ(fcGraphicsDeviceXbox::GetStaticClass()->GetLiveInstances(), before);
}

TEST(CreateGraphicsDevice, AnInstanceThatIsNoDeviceIsDestroyed)
{
    EXPECT_EQ(CreateGraphicsDevice("FTestOddGraphics"), nullptr);
    // MakeOddObject made one object during the call, so a count of zero proves that the rejected
    // instance was destroyed.
    EXPECT_EQ(tcOddObject::GetStaticClass()->GetLiveInstances(), 0u);
}

TEST(GraphicsInterfaces, AreRegisteredWithoutFactoriesInTheirModule)
{
    const char* const interfaces[] = {"FiGraphicsDevice", "FiRenderList", "FiRenderable", "FiModel",
                                      "FiShader", "FiParticleRenderable", "FiCustomRenderable", "FiTextureImage"};
    for (const char* name : interfaces) {
        FiClass* c = FcModuleRegistry::Instance()->FindClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->GetFactory(), nullptr) << name;
        EXPECT_STREQ(c->GetModule()->name, "FGraphics") << name;
        EXPECT_EQ(c->GetModule()->build_kind, FcModule::kBuildOptimised);
        EXPECT_EQ(c->GetModule()->link_kind, FcModule::kLinkStatic);
    }
    FiClass* device = FcModuleRegistry::Instance()->FindClass("fcGraphicsDeviceXbox");
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->GetFactory(), nullptr);
    EXPECT_STREQ(device->GetModule()->name, "FGraphicsDeviceXbox");
    EXPECT_EQ(device->GetParent(), FiGraphicsDevice::GetStaticClass());
}
