// Services made by module name: which module names find which class, the
// release, and libraries held while a service lives.
#include "services/device/TcDeviceHolder.h"

#include "core/files/FiFileVolume.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FcModuleLibrary.h"
#include "services/disk/fcDiskFileVolumeXbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

FC_DEFINE_MODULE(GetTestNetModule, "FTestNet")
FC_DEFINE_MODULE(GetTestNetDeviceModule, "FTestNetDeviceXbox")

// Two interfaces of one service module, as the network's client and host
// devices are, and one console module that implements both.
class tiTestClientDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(tiTestClientDevice);
};
class tiTestServerDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(tiTestServerDevice);
};
class tcTestClientDeviceXbox : public tiTestClientDevice {
    FC_DECLARE_CLASS(tcTestClientDeviceXbox);
};
class tcTestServerDeviceXbox : public tiTestServerDevice {
    FC_DECLARE_CLASS(tcTestServerDeviceXbox);
};

FC_DEFINE_ABSTRACT_CLASS(tiTestClientDevice, FiObject, GetTestNetModule) {}
FC_DEFINE_ABSTRACT_CLASS(tiTestServerDevice, FiObject, GetTestNetModule) {}
FC_DEFINE_CLASS(tcTestClientDeviceXbox, tiTestClientDevice, GetTestNetDeviceModule) {}
FC_DEFINE_CLASS(tcTestServerDeviceXbox, tiTestServerDevice, GetTestNetDeviceModule) {}

std::string ClassOf(const FiObject* object)
{
    return object != nullptr ? object->GetClass()->GetName().GetChars() : "null";
}

} // namespace

TEST(DeviceCreationTest, ModuleNamesFindTheirImplementationExactly)
{
    struct Case {
        FiClass* interface;
        const char* module;
        const char* made;
    };
    const Case cases[] = {
        {FiFileVolume::GetStaticClass(), "FDiskDeviceXbox", "fcDiskFileVolumeXbox"},
        {FiFileVolume::GetStaticClass(), "fdiskdevicexbox", "null"}, // case counts
        {FiFileVolume::GetStaticClass(), "FDISKDEVICEXBOX", "null"},
        {FiFileVolume::GetStaticClass(), "FDiskDevice", "null"},
        {FiFileVolume::GetStaticClass(), "FDiskDeviceXbox ", "null"},
        {FiFileVolume::GetStaticClass(), "", "null"},
        {FiFileVolume::GetStaticClass(), "FFile", "null"}, // the interface's own module
        {tiTestClientDevice::GetStaticClass(), "FTestNetDeviceXbox", "tcTestClientDeviceXbox"},
        {tiTestServerDevice::GetStaticClass(), "FTestNetDeviceXbox", "tcTestServerDeviceXbox"},
        {tiTestClientDevice::GetStaticClass(), "FDiskDeviceXbox", "null"}, // no such class there
        {tiTestClientDevice::GetStaticClass(), "FTestNet", "null"},        // the interface is no implementation
        {FiFileVolume::GetStaticClass(), "FTestNetDeviceXbox", "null"},
    };
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    for (const Case& c : cases) {
        FiObject* made = registry->CreateObjectFromModule(c.interface, c.module);
        EXPECT_EQ(ClassOf(made), c.made) << c.interface->GetName().GetChars() << " in \"" << c.module << "\"";
        registry->DestroyInModule(made, c.module);
        EXPECT_EQ(made, nullptr);
    }
    // The registry's own look-up of modules ignores case; creation does not.
    EXPECT_NE(registry->FindModule("fdiskdevicexbox"), nullptr);
    // Nothing was loaded on the way: no name reaches a loader.
    EXPECT_EQ(registry->GetLibraries(), nullptr);
}

TEST(DeviceCreationTest, EachCreationIsANewInstanceAndTheReleaseEmptiesTheHolder)
{
    FiClass* c = tcTestClientDeviceXbox::GetStaticClass();
    const u32 before = c->GetLiveInstances();
    tiTestClientDevice* first = CreateDevice<tiTestClientDevice>("FTestNetDeviceXbox");
    tiTestClientDevice* second = CreateDevice<tiTestClientDevice>("FTestNetDeviceXbox");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(c->GetLiveInstances(), before + 2);

    DestroyDevice(first, "FTestNetDeviceXbox");
    EXPECT_EQ(first, nullptr);
    DestroyDevice(first, "FTestNetDeviceXbox"); // already null: nothing
    EXPECT_EQ(first, nullptr);
    DestroyDevice(second, "FTestNetDeviceXbox");
    EXPECT_EQ(c->GetLiveInstances(), before);

    TcDeviceHolder<FiFileVolume> holder;
    EXPECT_FALSE(holder.Create("FNoSuchDeviceXbox"));
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(holder.GetModuleName(), nullptr);
    ASSERT_TRUE(holder.Create("FDiskDeviceXbox"));
    EXPECT_STREQ(holder.GetModuleName(), "FDiskDeviceXbox");
    EXPECT_EQ(ClassOf(holder.Get()), "fcDiskFileVolumeXbox");
    holder.Destroy();
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST(DeviceCreationTest, AnEnteredLibraryIsHeldWhileItsServiceLives)
{
    // The test module as if a loader had brought it in a library of its own.
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    FcModuleLibrary* library = registry->EnterLibrary("FTestNetDeviceXbox");
    ASSERT_NE(library, nullptr);
    FcModule* module = GetTestNetDeviceModule();
    module->library = library;

    tiTestClientDevice* device = CreateDevice<tiTestClientDevice>("FTestNetDeviceXbox");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(library->reference_count, 2u);
    // A creation that finds nothing gives its reference back at once.
    EXPECT_EQ(CreateDevice<FiFileVolume>("FTestNetDeviceXbox"), nullptr);
    EXPECT_EQ(library->reference_count, 2u);
    EXPECT_FALSE(library->CanUnload());

    // The release finds the library by name, whatever its case.
    DestroyDevice(device, "ftestnetdevicexbox");
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(library->reference_count, 1u);
    EXPECT_TRUE(library->CanUnload());

    // The last reference unloads it; the module forgets it.
    registry->ReleaseLibrary(library);
    EXPECT_EQ(registry->GetLibraries(), nullptr);
    EXPECT_EQ(module->library, nullptr);
}
