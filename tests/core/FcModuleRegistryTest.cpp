/*
 * Checks the registry that holds modules, libraries, classes and live objects. The first three are
 * lists with the newest entry at the head, while live objects sit in a table of fixed size in
 * order of arrival. A module belongs to the library that was being loaded when it registered, and
 * a library stays as long as it has references or its modules' classes have instances in use.
 * Tests that go through Instance() share the program's own registry, so they must leave its list
 * as they found it.
 */
#include "core/object/FcModuleRegistry.h"

#include "core/memory/FcHeap.h"
#include "core/object/FcClass.h"
#include "core/object/FcModule.h"
#include "core/object/FcModuleLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks from the head, so the newest module comes first. The names are copied, so a list taken
// earlier still holds after a module is unregistered.
std::vector<std::string> ModuleNames(const FcModuleRegistry& registry)
{
    std::vector<std::string> names;
    for (const FcModule* m = registry.GetModules(); m != nullptr; m = m->Next()) {
        names.push_back(m->name);
    }
    return names;
}

// A class object registered in a registry of the test's own, counted with
// FcClass like every other; the registry destroys it.
FiClass* AddClass(FcModuleRegistry& registry, const char* name, FcModule* module, FiClass* parent = nullptr)
{
    FcClass* c = FcClass::Create();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so work only in
    // void functions; a null result goes back to the caller.
    EXPECT_NE(c, nullptr);
    if (c != nullptr) {
        EXPECT_TRUE(c->Register(name, parent != nullptr ? parent : FiObject::GetStaticClass(), nullptr, module,
                                &registry));
    }
    return c;
}

TEST(FcModuleRegistryTest, ModulesAreFoundRegardlessOfCase)
{
    FcModuleRegistry& program = *FcModuleRegistry::Instance();
    FcModule* core = GetCoreModule();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->build_kind, FcModule::kBuildOptimised);
    EXPECT_EQ(core->link_kind, FcModule::kLinkStatic);
    EXPECT_EQ(core->platform, kModulePlatformTag);
    EXPECT_EQ(core->library, nullptr);

    // A second registration in any case yields the first module; its kinds stay.
    EXPECT_EQ(program.RegisterModule("fcore", FcModule::kBuildDebug, FcModule::kLinkDynamic, "other"), core);
    EXPECT_EQ(program.FindModule("FCORE"), core);
    EXPECT_EQ(core->build_kind, FcModule::kBuildOptimised);
    EXPECT_EQ(program.FindModule("FCor"), nullptr);
    EXPECT_EQ(program.FindModule(nullptr), nullptr);
    EXPECT_EQ(program.RegisterModule(nullptr, 1, 0, kModulePlatformTag), nullptr);
    EXPECT_STREQ(GetGameModule()->name, "Quintavale");
}

TEST(FcModuleRegistryTest, RegisterAndUnregisterKeepTheHead)
{
    FcModuleRegistry registry;
    FcModule* a = registry.RegisterModule("FAlpha", 1, 0, "tag");
    FcModule* b = registry.RegisterModule("FBeta", 1, 0, "tag");
    FcModule* c = registry.RegisterModule("FGamma", 0, 1, "tag");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ModuleNames(registry), (std::vector<std::string>{"FGamma", "FBeta", "FAlpha"}));

    registry.UnregisterModule("fgamma"); // the head
    EXPECT_EQ(ModuleNames(registry), (std::vector<std::string>{"FBeta", "FAlpha"}));
    registry.UnregisterModule("FNone");
    registry.UnregisterModule(nullptr);
    EXPECT_EQ(ModuleNames(registry), (std::vector<std::string>{"FBeta", "FAlpha"}));
    registry.UnregisterModule("FAlpha"); // the tail
    EXPECT_EQ(ModuleNames(registry), (std::vector<std::string>{"FBeta"}));

    FcHeap::Instance().FailAllocations(1);
    // A module that cannot be allocated must not be linked in: the call returns null and the list
    // still reads FBeta alone.
    EXPECT_EQ(registry.RegisterModule("FDelta", 1, 0, "tag"), nullptr);
    FcHeap::Instance().FailAllocations(0);
    EXPECT_EQ(ModuleNames(registry), (std::vector<std::string>{"FBeta"}));
}

TEST(FcModuleRegistryTest, ModuleExitStubUnregistersByName)
{
    FcModuleRegistry& program = *FcModuleRegistry::Instance();
    // Remembered to show at the end that the program's list is back as it was once the temporary
    // module has gone.
    FcModule* head = program.GetModules();
    FcModule* temporary = RegisterProgramModule("FTemporary");
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(program.GetModules(), temporary);
    UnregisterModuleAtExit("ftemporary");
    EXPECT_EQ(program.FindModule("FTemporary"), nullptr);
    EXPECT_EQ(program.GetModules(), head);
    UnregisterModuleAtExit("FTemporary"); // gone already: nothing happens
    EXPECT_EQ(program.GetModules(), head);
}

TEST(FcModuleRegistryTest, KindNames)
{
    EXPECT_STREQ(FcModule::BuildKindName(0), "Debug");
    EXPECT_STREQ(FcModule::BuildKindName(1), "Optimised");
    EXPECT_STREQ(FcModule::BuildKindName(2), "Invalid");
    EXPECT_STREQ(FcModule::BuildKindName(77), "Invalid");
    EXPECT_STREQ(FcModule::LinkKindName(0), "Static");
    EXPECT_STREQ(FcModule::LinkKindName(1), "Dynamic");
    EXPECT_STREQ(FcModule::LinkKindName(0xFFFFFFFFu), "Invalid");
}

TEST(FcModuleRegistryTest, LiveObjectTableKeepsOrderAndIgnoresOverflow)
{
    FcModuleRegistry registry;
    // Only the addresses are kept, so any distinct pointers serve.
    static char slots[FcModuleRegistry::kLiveObjectCapacity + 1];
    auto object = [](u32 i) { return reinterpret_cast<FiObject*>(&slots[i]); };
    // The <= makes one call too many on purpose: the last object finds the table full and is
    // dropped without a sign.
    for (u32 i = 0; i <= FcModuleRegistry::kLiveObjectCapacity; ++i) {
        registry.AddLiveObject(object(i));
    }
    const u32 full = FcModuleRegistry::kLiveObjectCapacity;
    EXPECT_EQ(registry.GetLiveObjectCount(), full);
    EXPECT_EQ(registry.GetLiveObject(full - 1), object(full - 1));
    EXPECT_EQ(registry.GetLiveObject(full), nullptr);

    // The 129th was never entered: removing it changes nothing.
    registry.RemoveLiveObject(object(full));
    EXPECT_EQ(registry.GetLiveObjectCount(), full);

    // Removing one closes the gap and keeps the others in order.
    registry.RemoveLiveObject(object(5));
    EXPECT_EQ(registry.GetLiveObjectCount(), full - 1);
    EXPECT_EQ(registry.GetLiveObject(4), object(4));
    // Entries after the gap move down by one: object 6 is now at index 5, and in a table of 128
    // the last object, 127, is at index 126.
    EXPECT_EQ(registry.GetLiveObject(5), object(6));
    EXPECT_EQ(registry.GetLiveObject(full - 2), object(full - 1));
    registry.RemoveLiveObject(object(0));
    registry.RemoveLiveObject(object(full - 1));
    EXPECT_EQ(registry.GetLiveObjectCount(), full - 3);
    EXPECT_EQ(registry.GetLiveObject(0), object(1));

    // There is room again.
    registry.AddLiveObject(object(full));
    // Additions go at the end: three removals left 125 entries, so index 125 takes the object that
    // was turned away when the table was full.
    EXPECT_EQ(registry.GetLiveObject(full - 3), object(full));
}

TEST(FcModuleRegistryTest, LoadLibraryNeverLoadsAName)
{
    FcModuleRegistry registry;
    // LoadLibrary gives null for plain names, paths and the empty name alike and leaves nothing in
    // the list; it does return a library already entered, as the next test shows.
    for (const char* name : {"Optimise", "libc.so.6", "/tmp/evil.so", "", "../FCore"}) {
        EXPECT_EQ(registry.LoadLibrary(name), nullptr) << name;
    }
    EXPECT_EQ(registry.LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(registry.GetLibraries(), nullptr);
    EXPECT_EQ(registry.GetLoadingLibrary(), nullptr);
    registry.UnloadIdleLibraries(); // an empty list: nothing happens
    EXPECT_EQ(registry.GetLibraries(), nullptr);
}

TEST(FcModuleRegistryTest, LibrariesAreFoundRegardlessOfCaseNearestTheEnd)
{
    FcModuleRegistry registry;
    FcModuleLibrary* first = registry.EnterLibrary("FExtras");
    // EnterLibrary does not look for an existing name: the same name in another case becomes a
    // second entry, at the head.
    FcModuleLibrary* second = registry.EnterLibrary("fextras");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->Name(), "fextras");
    EXPECT_EQ(registry.GetLibraries(), second); // entered at the head
    // The search yields the entry nearest the end, which is the one entered first, so a later
    // namesake does not hide it.
    EXPECT_EQ(registry.FindLibrary("FEXTRAS"), first);
    EXPECT_EQ(registry.FindLibrary("FExtra"), nullptr);

    // Loading a library that is there adds a reference; releasing drops it.
    EXPECT_EQ(registry.LoadLibrary("FExtras"), first);
    // Entering starts the count at 1, so one load makes 2 and two releases bring it to 0.
    EXPECT_EQ(first->reference_count, 2u);
    registry.ReleaseLibrary(first);
    EXPECT_EQ(first->reference_count, 1u);
    registry.ReleaseLibrary(first); // the last reference: unloaded
    // From here on first must not be dereferenced; the name now finds the second entry, which the
    // first had been hiding.
    EXPECT_EQ(registry.FindLibrary("FExtras"), second);
    registry.ReleaseLibrary(second);
    EXPECT_EQ(registry.GetLibraries(), nullptr);

    // A library that is not listed changes nothing.
    FcModuleRegistry other;
    FcModuleLibrary* foreign = other.EnterLibrary("FForeign");
    registry.ReleaseLibrary(foreign);
    registry.ReleaseLibrary(nullptr);
    EXPECT_EQ(foreign->reference_count, 1u);
}

TEST(FcModuleRegistryTest, LibrariesStayWhileTheirClassesAreInUse)
{
    FcModuleRegistry registry;
    FcModuleLibrary* library = registry.EnterLibrary("FPlugin");
    ASSERT_NE(library, nullptr);
    // Modules registered while a loading library is set are tied to it, so it must be cleared
    // again before FPlain registers.
    registry.SetLoadingLibrary(library);
    FcModule* module = registry.RegisterModule("FPluginModule", 1, 0, "tag");
    registry.SetLoadingLibrary(nullptr);
    FcModule* plain = registry.RegisterModule("FPlain", 1, 0, "tag");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->library, library);
    EXPECT_EQ(plain->library, nullptr);

    FiClass* thing = AddClass(registry, "tPluginThing", module);
    FiClass* other = AddClass(registry, "tPlainThing", plain);
    // A class-object class of the library: its instances are class objects.
    FiClass* classObjects = AddClass(registry, "tPluginClass", module, FcClass::GetStaticClass());
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(classObjects, nullptr);
    // A live class object does not count as use, so CanUnload() stays true with this instance and
    // the one below.
    classObjects->AddInstance(nullptr);
    other->AddInstance(nullptr); // another module's class does not matter
    EXPECT_TRUE(library->CanUnload());

    thing->AddInstance(nullptr);
    EXPECT_FALSE(library->CanUnload());
    registry.ReleaseLibrary(library); // no references left, but in use
    EXPECT_EQ(registry.GetLibraries(), library);
    EXPECT_EQ(library->reference_count, 0u);
    registry.UnloadIdleLibraries();
    EXPECT_EQ(registry.GetLibraries(), library);

    thing->RemoveInstance(nullptr);
    // The reference count is already 0, so once the instance is gone this sweep unloads the
    // library. The module itself stays and only loses its pointer.
    registry.UnloadIdleLibraries();
    EXPECT_EQ(registry.GetLibraries(), nullptr);
    // The module no longer points at the library that is gone.
    EXPECT_EQ(module->library, nullptr);
}

TEST(FcModuleRegistryTest, DestroyAllRemovesClassesAndLibrariesButNotModules)
{
    // FcClass counts class objects beyond those of this registry, so the test can only compare
    // with the number at the start.
    const u32 before = FcClass::GetStaticClass()->GetLiveInstances();
    FcModuleRegistry registry;
    FcModule* module = registry.RegisterModule("FTorn", 1, 0, "tag");
    AddClass(registry, "tFirst", module);
    AddClass(registry, "tSecond", module);
    registry.EnterLibrary("FTornLibrary");
    EXPECT_EQ(FcClass::GetStaticClass()->GetLiveInstances(), before + 2);

    // A name listed already is not entered a second time.
    FcClass* again = FcClass::Create();
    ASSERT_NE(again, nullptr);
    // The name is taken, so Register refuses and the object stays outside the list. The test must
    // then destroy it itself, or the final count would be one too high.
    EXPECT_FALSE(again->Register("tFirst", nullptr, nullptr, module, &registry));
    EXPECT_EQ(registry.FindClass("tFirst")->GetNext(), nullptr);
    again->Destroy();

    EXPECT_TRUE(registry.UnregisterClass("tSecond")); // the head
    EXPECT_FALSE(registry.UnregisterClass("tSecond"));
    EXPECT_EQ(registry.GetClasses(), registry.FindClass("tFirst"));

    registry.DestroyAll();
    EXPECT_EQ(registry.GetClasses(), nullptr);
    EXPECT_EQ(registry.GetLibraries(), nullptr);
    EXPECT_EQ(registry.GetModules(), module);
    // DestroyAll cannot see tSecond any more, so the count is back at its start only if
    // unregistering destroyed that class object too.
    EXPECT_EQ(FcClass::GetStaticClass()->GetLiveInstances(), before);
}

TEST(FcModuleRegistryTest, DestroyingAListedHeadDirectlyMovesTheHead)
{
    FcModuleRegistry registry;
    FiClass* older = AddClass(registry, "tOlder", nullptr);
    FiClass* newer = AddClass(registry, "tNewer", nullptr);
    ASSERT_EQ(registry.GetClasses(), newer);
    // The class must take itself out of the registry's list: otherwise the head would still point
    // at the destroyed object.
    newer->Destroy(); // without moving the head first
    EXPECT_EQ(registry.GetClasses(), older);
    EXPECT_EQ(older->GetPrev(), nullptr);
}

} // namespace
