/*
 * Tests class registration and reflection with a small family of classes registered for the
 * purpose. The FC_DEFINE macros take effect during static initialisation, so when a test starts
 * the class objects are already listed in the shared registry, newest first. From there the tests
 * create, clone and destroy instances, look classes up by name, walk them with predicates and read
 * their fields and policies. Class objects and their live counts outlast a single test, so a test
 * has to destroy what it creates and undo its changes to a class, or later tests see other
 * numbers.
 */
#include "core/object/ClassRegistration.h"
#include "core/object/FcClassIterator.h"
#include "core/object/FcClassPredicate.h"
#include "core/object/FcModuleRegistry.h"

#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A small family of registered classes, defined in this order so that the
// static initialisers register them in this order too:
//   tAnimal (abstract) <- tDog <- tPuppy, tAnimal <- tCat, and a second class
//   that claims the name "tDog".
FC_DEFINE_MODULE(GetAnimalModule, "FTestAnimals")

namespace {
// Both counters are driven by the constructors and destructor of tAnimal, so dogs, puppies and
// cats are included through their base. They are not reset between tests; compare against a value
// taken beforehand.
int g_constructed = 0;
int g_destroyed = 0;
} // namespace

class tAnimal : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(tAnimal);

    tAnimal() { ++g_constructed; }
    // Written out so that copies are counted too. It copies just what it lists, so a new member
    // has to be added here or copies get its default value instead.
    tAnimal(const tAnimal& other) : FiObject(other), legs(other.legs), m_name(other.m_name) { ++g_constructed; }
    ~tAnimal() override { ++g_destroyed; }

    void SetName(const FcString& name) override { m_name = name; }
    const FcString& GetName() const override { return m_name; }

    u32 legs = 4;

private:
    FcString m_name;
};

class tDog : public tAnimal {
    FC_DECLARE_CLASS(tDog);
    float bark = 1.5f;
};

class tPuppy : public tDog {
    FC_DECLARE_CLASS(tPuppy);
};

class tCat : public tAnimal {
    FC_DECLARE_CLASS(tCat);
};

// A class with a PostLoad of its own, kept private, and one that inherits
// it (in a module of their own, apart from the animals' class walks).
class tFerret : public FiObject {
    FC_DECLARE_CLASS(tFerret);
    u32 legs = 0;

private:
    void PostLoad() override { legs = 4; }
};

class tFerretKit : public tFerret {
    FC_DECLARE_CLASS(tFerretKit);
};

class tDogImpostor : public FiObject {
    FC_DECLARE_CLASS(tDogImpostor);
};

// A class-object class that finds its instances by name (as resource classes
// do), and a class whose class object it makes.
class tIndexedClass : public FcClass {
    FC_DECLARE_CLASS(tIndexedClass);
    // Knows the single name "known", which stands for the latest instance added; the answer is
    // null for other names and when that instance is gone.
    FiObject* FindInstance(const FcString& name) override { return name == "known" ? last : nullptr; }
    void AddInstance(FiObject* object) override
    {
        // The base class keeps the live count, so both this override and RemoveInstance have to
        // pass the call on.
        FcClass::AddInstance(object);
        last = object;
    }
    // A destroyed instance is not found again.
    void RemoveInstance(FiObject* object) override
    {
        // Without this, FindInstance would hand out a pointer to a destroyed object. Destroying an
        // older instance leaves last as it is.
        if (object == last) {
            last = nullptr;
        }
        FcClass::RemoveInstance(object);
    }
    FiObject* last = nullptr;
};

class tKennel : public FiObject {
    FC_DECLARE_CLASS(tKennel);
};

// The body lists the fields to describe. Static objects of one source file are initialised in the
// order of their definitions, so moving these blocks changes the newest-first lists that the
// iteration test expects.
FC_DEFINE_ABSTRACT_CLASS(tAnimal, FiObject, GetAnimalModule)
{
    FC_FIELD(legs);
}

FC_DEFINE_CLASS(tDog, tAnimal, GetAnimalModule)
{
    FC_FIELD(bark);
}

FC_DEFINE_CLASS(tPuppy, tDog, GetAnimalModule) {}

FC_DEFINE_CLASS(tCat, tAnimal, GetAnimalModule) {}

FC_DEFINE_MODULE(GetFerretModule, "FTestFerrets")

FC_DEFINE_CLASS(tFerret, FiObject, GetFerretModule) {}

FC_DEFINE_CLASS(tFerretKit, tFerret, GetFerretModule) {}

// Has to come after tDog: the first class to register a name keeps it, so this class object
// carries the name but stays off the list. Placed first, it would take tDog's place in lookups.
FC_DEFINE_CLASS_NAMED(tDogImpostor, "tDog", FiObject, GetAnimalModule, FcClass) {}

FC_DEFINE_CLASS(tIndexedClass, FcClass, GetAnimalModule) {}

// The last argument is the class of the class object itself, so GetClass on it answers
// tIndexedClass instead of FcClass.
FC_DEFINE_CLASS_NAMED(tKennel, "tKennel", FiObject, GetAnimalModule, tIndexedClass) {}

namespace {

FcModuleRegistry& Registry()
{
    return *FcModuleRegistry::Instance();
}

// A null predicate lets all listed classes through. The names come in list order, newest first.
std::vector<std::string> Walk(const FcClassPredicate* predicate)
{
    std::vector<std::string> names;
    FcClassIterator it(predicate);
    for (FiClass* c = it.First(); c != nullptr; c = it.Next()) {
        names.push_back(c->GetName().GetChars());
    }
    return names;
}

TEST(FiClassTest, RootClassesAreRegisteredBeforeMain)
{
    FiClass* object = FiObject::GetStaticClass();
    FiClass* classes = FiClass::GetStaticClass();
    FiClass* fcClass = FcClass::GetStaticClass();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(classes, nullptr);
    ASSERT_NE(fcClass, nullptr);

    struct Root {
        FiClass* c;
        const char* name;
        FiClass* parent;
        bool hasFactory;
    };
    for (const Root& root : {Root{object, "FiObject", nullptr, false}, Root{classes, "FiClass", object, false},
                             Root{fcClass, "FcClass", classes, true}}) {
        // The three roots form a chain, FcClass under FiClass under FiObject, and of them FcClass
        // alone has a factory. FcClass is also an instance of itself, which closes the circle.
        SCOPED_TRACE(root.name);
        EXPECT_EQ(std::string(root.c->GetName().GetChars()), root.name);
        EXPECT_EQ(root.c->GetParent(), root.parent);
        EXPECT_EQ(root.c->GetFactory() != nullptr, root.hasFactory);
        EXPECT_EQ(root.c->GetModule(), GetCoreModule());
        EXPECT_EQ(Registry().FindClass(root.name), root.c);
        // Every class object is an FcClass instance.
        EXPECT_EQ(root.c->GetClass(), fcClass);
    }
    EXPECT_STREQ(GetCoreModule()->name, "FCore");

    // The parent lies further from the head than the child.
    std::vector<std::string> all = Walk(nullptr);
    // Gives the position in the walk. A missing name gets the size of the list, so a child that is
    // not listed fails its comparison.
    auto at = [&](const char* name) { return std::find(all.begin(), all.end(), name) - all.begin(); };
    EXPECT_LT(at("FcClass"), at("FiClass"));
    EXPECT_LT(at("FiClass"), at("FiObject"));
    EXPECT_LT(at("tPuppy"), at("tDog"));
    EXPECT_LT(at("tDog"), at("tAnimal"));
}

TEST(FiClassTest, FcClassCountsItsClassObjectsAndItself)
{
    // Every listed class object is an FcClass instance; the two roots were
    // made directly and are not counted; the unlisted "tDog" impostor is.
    u32 counted = 1;
    // Recomputes the count from the list. FcClass itself is included, while tKennel is left out
    // because its class object is a tIndexedClass. The starting 1 stands for the impostor, which
    // the walk cannot reach.
    for (FiClass* c = Registry().GetClasses(); c != nullptr; c = c->GetNext()) {
        if (c->GetClass() == FcClass::GetStaticClass() && !(c->GetName() == "FiObject") &&
            !(c->GetName() == "FiClass")) {
            ++counted;
        }
    }
    // The object-file tests register a stand-in under the name of the
    // engine's texture interface; when the engine's own class took the name
    // first, the stand-in's class object stays unlisted but counted too.
    const FiClass* texture = Registry().FindClass("FiTextureImage");
    if (texture != nullptr && texture->GetClass() != FcClass::GetStaticClass()) {
        ++counted;
    }
    FiClass* fcClass = FcClass::GetStaticClass();
    EXPECT_EQ(fcClass->GetLiveInstances(), counted);

    const u32 before = fcClass->GetLiveInstances();
    FcClass* made = FcClass::Create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(fcClass->GetLiveInstances(), before + 1);
    // Defaults of a new class object.
    EXPECT_EQ(made->load_policy, FiClass::kLoadNormal);
    EXPECT_EQ(made->save_policy, FiClass::kSaveWithFields);
    EXPECT_EQ(made->GetLiveInstances(), 0u);
    EXPECT_FALSE(made->GetRegistry() != nullptr);
    made->Destroy();
    EXPECT_EQ(fcClass->GetLiveInstances(), before);

    // A class object named like a root is deleted without being uncounted.
    FcModuleRegistry local;
    // These names need a registry of their own, because the shared one already lists them.
    // Destroying the lookalike also takes it off the local list, as the last check of the test
    // shows.
    for (const char* root : {"FiObject", "FiClass"}) {
        FcClass* lookalike = FcClass::Create();
        ASSERT_NE(lookalike, nullptr);
        lookalike->Register(root, nullptr, nullptr, GetCoreModule(), &local);
        lookalike->Destroy();
        EXPECT_EQ(fcClass->GetLiveInstances(), before + 1) << root;
        fcClass->RemoveInstance(nullptr); // put the count back for the other tests
    }
    EXPECT_EQ(local.GetClasses(), nullptr);
}

TEST(FiClassTest, ClassObjectsKeepTheirName)
{
    FiClass* dog = tDog::GetStaticClass();
    // Lookup goes by name, so a class object that accepted "Wolf" would no longer be found as
    // tDog.
    dog->SetName("Wolf");
    EXPECT_STREQ(dog->GetName().GetChars(), "tDog");
    EXPECT_EQ(dog->FindInstance("rex"), nullptr);
}

TEST(FiClassTest, CreateByNameCountsAndDestroyUncounts)
{
    FiClass* dogClass = Registry().FindClass("tDog");
    ASSERT_EQ(dogClass, tDog::GetStaticClass());
    const u32 before = dogClass->GetLiveInstances();
    const int constructed = g_constructed;

    FiObject* rex = dogClass->CreateInstance("rex");
    ASSERT_NE(rex, nullptr);
    EXPECT_EQ(rex->GetClass(), dogClass);
    EXPECT_STREQ(rex->GetName().GetChars(), "rex");
    EXPECT_EQ(dogClass->GetLiveInstances(), before + 1);
    EXPECT_EQ(g_constructed, constructed + 1);

    // A puppy counts with its own class only.
    tPuppy* pup = tPuppy::Create();
    ASSERT_NE(pup, nullptr);
    // An absolute 1, which holds as long as no other test leaves a puppy alive.
    EXPECT_EQ(tPuppy::GetStaticClass()->GetLiveInstances(), 1u);
    EXPECT_EQ(dogClass->GetLiveInstances(), before + 1);

    const int destroyed = g_destroyed;
    rex->Destroy();
    pup->Destroy();
    EXPECT_EQ(dogClass->GetLiveInstances(), before);
    EXPECT_EQ(tPuppy::GetStaticClass()->GetLiveInstances(), 0u);
    EXPECT_EQ(g_destroyed, destroyed + 2);
}

TEST(FiClassTest, ClassesWithoutAFactoryCannotBeCreated)
{
    for (FiClass* c : {FiObject::GetStaticClass(), FiClass::GetStaticClass(), tAnimal::GetStaticClass()}) {
        EXPECT_EQ(c->GetFactory(), nullptr);
        // Without a factory CreateInstance answers null, and the live count stays untouched.
        EXPECT_EQ(c->CreateInstance("x"), nullptr) << c->GetName().GetChars();
    }
    EXPECT_EQ(tAnimal::GetStaticClass()->GetLiveInstances(), 0u);
}

TEST(FiClassTest, FailedAllocationYieldsNullAndConstructsNothing)
{
    const int constructed = g_constructed;
    const u32 before = tDog::GetStaticClass()->GetLiveInstances();
    // The argument 1 makes the next allocation fail and is then used up, so the failure is armed
    // again before each attempt.
    FcHeap::Instance().FailAllocations(1);
    EXPECT_EQ(tDog::Create(), nullptr);
    const FcString name("rex"); // made before the failure is armed
    FcHeap::Instance().FailAllocations(1);
    // With the literal "rex" in the call, building the FcString could use up the armed failure
    // before the object is allocated.
    EXPECT_EQ(tDog::GetStaticClass()->CreateInstance(name), nullptr);

    tDog* original = tDog::Create();
    ASSERT_NE(original, nullptr);
    FcHeap::Instance().FailAllocations(1);
    EXPECT_EQ(original->Clone(), nullptr);
    FcHeap::Instance().FailAllocations(1);
    EXPECT_EQ(FcClass::Create(), nullptr);
    FcHeap::Instance().FailAllocations(0);

    // The one object constructed is original; the failed attempts on tDog neither ran a
    // constructor nor raised the count.
    EXPECT_EQ(g_constructed, constructed + 1);
    EXPECT_EQ(tDog::GetStaticClass()->GetLiveInstances(), before + 1);
    original->Destroy();
}

TEST(FiClassTest, CloneCopiesAndCounts)
{
    tDog* rex = tDog::Create();
    ASSERT_NE(rex, nullptr);
    rex->SetName("rex");
    // Both values differ from the defaults 4 and 1.5, so a twin that was merely
    // default-constructed would be caught.
    rex->legs = 3;
    rex->bark = 9.0f;
    const u32 before = tDog::GetStaticClass()->GetLiveInstances();

    FiObject* copy = rex->Clone();
    tDog* twin = CastObject<tDog>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, rex);
    EXPECT_EQ(twin->legs, 3u);
    EXPECT_EQ(twin->bark, 9.0f);
    EXPECT_STREQ(twin->GetName().GetChars(), "rex");
    EXPECT_EQ(tDog::GetStaticClass()->GetLiveInstances(), before + 1);

    twin->Destroy();
    rex->Destroy();
    // The count in before was taken with rex alive, so with both gone it is one lower.
    EXPECT_EQ(tDog::GetStaticClass()->GetLiveInstances(), before - 1);
}

TEST(FiClassTest, UncountedObjectsDoNotWrapTheCount)
{
    // Made with new, not Create: never counted. Destroying it must not take
    // the count below zero.
    tCat* stray = new (std::nothrow) tCat();
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(tCat::GetStaticClass()->GetLiveInstances(), 0u);
    // The count is unsigned: taking one from 0 would give 4294967295, so removal has to stop at 0.
    stray->Destroy();
    EXPECT_EQ(tCat::GetStaticClass()->GetLiveInstances(), 0u);
}

TEST(FiClassTest, IsAAndIsDerivedFrom)
{
    FiClass* animal = tAnimal::GetStaticClass();
    FiClass* dog = tDog::GetStaticClass();
    FiClass* puppy = tPuppy::GetStaticClass();
    FiClass* cat = tCat::GetStaticClass();

    // IsDerivedFrom is strict, so a class is not derived from itself, while IsA further down
    // accepts the object's own class. Both answer false for a null class.
    EXPECT_FALSE(dog->IsDerivedFrom(dog));
    EXPECT_TRUE(dog->IsDerivedFrom(animal));
    EXPECT_TRUE(puppy->IsDerivedFrom(animal));
    EXPECT_TRUE(puppy->IsDerivedFrom(FiObject::GetStaticClass()));
    EXPECT_FALSE(animal->IsDerivedFrom(dog));
    EXPECT_FALSE(cat->IsDerivedFrom(dog));
    EXPECT_FALSE(dog->IsDerivedFrom(nullptr));

    tPuppy* pup = tPuppy::Create();
    ASSERT_NE(pup, nullptr);
    EXPECT_TRUE(pup->IsA(puppy));
    EXPECT_TRUE(pup->IsA(dog));
    EXPECT_TRUE(pup->IsA(FiObject::GetStaticClass()));
    EXPECT_FALSE(pup->IsA(cat));
    EXPECT_FALSE(pup->IsA(nullptr));
    EXPECT_EQ(CastObject<tDog>(pup), pup);
    EXPECT_EQ(CastObject<tCat>(pup), nullptr);
    EXPECT_EQ(CastObject<tCat>(static_cast<FiObject*>(nullptr)), nullptr);
    pup->Destroy();

    // Class objects are objects too.
    EXPECT_TRUE(dog->IsA(FiClass::GetStaticClass()));
    EXPECT_TRUE(dog->IsA(FcClass::GetStaticClass()));
}

TEST(FiClassTest, IterationWithPredicates)
{
    FiClass* animal = tAnimal::GetStaticClass();
    using Relation = FcClassRelationPredicate;
    struct Case {
        u32 kind;
        std::vector<std::string> expected;
    };
    // Newest first: tCat was registered last.
    for (const Case& c : {Case{Relation::kDerived, {"tCat", "tPuppy", "tDog"}},
                          Case{Relation::kChild, {"tCat", "tDog"}},
                          Case{Relation::kSelfOrDerived, {"tCat", "tPuppy", "tDog", "tAnimal"}},
                          Case{7, {}}}) {
        // The kind kChild takes direct children, so tPuppy, whose parent is tDog, is missing
        // there, while kDerived takes descendants at any depth. The 7 is none of the named kinds
        // and accepts nothing.
        Relation relation(animal, c.kind);
        EXPECT_EQ(Walk(&relation), c.expected) << "kind " << c.kind;
    }

    // The impostor is missing although it was defined with this module, since it never got onto
    // the list. The ferrets belong to another module.
    FcModuleClassPredicate module(GetAnimalModule());
    EXPECT_EQ(Walk(&module), (std::vector<std::string>{"tKennel", "tIndexedClass", "tCat", "tPuppy", "tDog",
                                                       "tAnimal"}));

    // Seek starts at any class and stops at the first accepted one.
    Relation dogs(tDog::GetStaticClass(), Relation::kSelfOrDerived);
    FcClassIterator it(&dogs);
    // Seek tests the class it is given and then goes on towards older ones: tCat is refused and
    // tPuppy is the first hit. Past the end, Next keeps answering null.
    EXPECT_EQ(it.Seek(tCat::GetStaticClass()), tPuppy::GetStaticClass());
    EXPECT_EQ(it.Next(), tDog::GetStaticClass());
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST(FiClassTest, LookupIsCaseSensitiveAndFirstNameWins)
{
    EXPECT_EQ(Registry().FindClass("FcClass"), FcClass::GetStaticClass());
    EXPECT_EQ(Registry().FindClass("fcclass"), nullptr);
    EXPECT_EQ(Registry().FindClass("tdog"), nullptr);
    // A shortened and a lengthened name both have to fail, so the comparison must cover the whole
    // name.
    EXPECT_EQ(Registry().FindClass("tDo"), nullptr);
    EXPECT_EQ(Registry().FindClass("tDogs"), nullptr);
    EXPECT_EQ(Registry().FindClass(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Registry().FindClass(FcString("tPuppy")), tPuppy::GetStaticClass());

    // The second class named "tDog" keeps its own, unlisted class object.
    FiClass* impostor = tDogImpostor::GetStaticClass();
    ASSERT_NE(impostor, nullptr);
    EXPECT_NE(impostor, tDog::GetStaticClass());
    EXPECT_STREQ(impostor->GetName().GetChars(), "tDog");
    EXPECT_EQ(impostor->GetRegistry(), nullptr);
    EXPECT_EQ(Registry().FindClass("tDog"), tDog::GetStaticClass());
    FiObject* made = Registry().FindClass("tDog")->CreateInstance("");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), tDog::GetStaticClass());
    made->Destroy();
}

TEST(FiClassTest, EffectivePoliciesAreTheSmallestAlongTheChain)
{
    FiClass* animal = tAnimal::GetStaticClass();
    FiClass* dog = tDog::GetStaticClass();
    FiClass* puppy = tPuppy::GetStaticClass();
    EXPECT_EQ(puppy->GetEffectiveLoadPolicy(), FiClass::kLoadNormal);
    EXPECT_EQ(puppy->GetEffectiveSavePolicy(), FiClass::kSaveWithFields);

    // The effective value is the minimum from the class up to its root. Lowering tDog reaches
    // tPuppy below it but not tAnimal above it.
    dog->load_policy = FiClass::kLoadCreateOnly;
    animal->save_policy = FiClass::kSaveByReference;
    EXPECT_EQ(puppy->GetEffectiveLoadPolicy(), FiClass::kLoadCreateOnly);
    EXPECT_EQ(animal->GetEffectiveLoadPolicy(), FiClass::kLoadNormal);
    EXPECT_EQ(puppy->GetEffectiveSavePolicy(), FiClass::kSaveByReference);

    // Compared as signed numbers.
    puppy->load_policy = -1;
    EXPECT_EQ(puppy->GetEffectiveLoadPolicy(), -1);
    EXPECT_EQ(dog->GetEffectiveLoadPolicy(), FiClass::kLoadCreateOnly);

    // The class objects are shared with the other tests, so the defaults have to be put back.
    puppy->load_policy = dog->load_policy = FiClass::kLoadNormal;
    animal->save_policy = FiClass::kSaveWithFields;
}

TEST(FiClassTest, FieldsAreTheClassesOwnInDeclarationOrder)
{
    // GetFields starts a linked list of the fields the class itself describes. So tDog lists bark
    // without legs, and tPuppy, whose definition body is empty, has a null list.
    FcFieldDescriptor* legs = tAnimal::GetStaticClass()->GetFields();
    ASSERT_NE(legs, nullptr);
    EXPECT_STREQ(legs->GetName(), "legs");
    EXPECT_STREQ(legs->TypeName(), "FtNat32");
    EXPECT_EQ(legs->GetSize(), 4u);
    EXPECT_EQ(legs->GetNext(), nullptr);

    FcFieldDescriptor* bark = tDog::GetStaticClass()->GetFields();
    ASSERT_NE(bark, nullptr);
    EXPECT_STREQ(bark->GetName(), "bark");
    EXPECT_EQ(bark->GetNext(), nullptr);
    EXPECT_EQ(tPuppy::GetStaticClass()->GetFields(), nullptr);

    // Offsets lead from the object to its members.
    tDog* rex = tDog::Create();
    ASSERT_NE(rex, nullptr);
    // Offsets count from the FiObject part, so the pointer is converted before it serves as a byte
    // address. The offset of legs, described by tAnimal, holds inside a tDog too.
    FiObject* object = rex;
    EXPECT_EQ(reinterpret_cast<char*>(object) + legs->GetOffset(), reinterpret_cast<char*>(&rex->legs));
    EXPECT_EQ(reinterpret_cast<char*>(object) + bark->GetOffset(), reinterpret_cast<char*>(&rex->bark));
    rex->Destroy();
}

TEST(FiClassTest, ExitStubUnregistersByName)
{
    FiClass* head = Registry().GetClasses();
    const u32 before = FcClass::GetStaticClass()->GetLiveInstances();
    FcClass* temporary = FcClass::Create();
    ASSERT_NE(temporary, nullptr);
    ASSERT_TRUE(temporary->Register("tTemporary", FiObject::GetStaticClass(), nullptr, GetAnimalModule()));
    EXPECT_EQ(Registry().GetClasses(), temporary);
    // Registering again (or a listed name) changes nothing.
    EXPECT_FALSE(temporary->Register("tOther", nullptr, nullptr, nullptr));
    EXPECT_STREQ(temporary->GetName().GetChars(), "tTemporary");

    // This unlists the class object and gives it up as well: the live count returns to its
    // starting value, so no Destroy follows and temporary must not be used again.
    UnregisterClassAtExit(temporary);
    EXPECT_EQ(Registry().GetClasses(), head);
    // The old head must not keep a link back to the class object that was removed.
    EXPECT_EQ(head->GetPrev(), nullptr);
    EXPECT_EQ(Registry().FindClass("tTemporary"), nullptr);
    EXPECT_EQ(FcClass::GetStaticClass()->GetLiveInstances(), before);
}

TEST(FiClassTest, CloneOfAClassObjectBorrowsItsFields)
{
    const u32 before = FcClass::GetStaticClass()->GetLiveInstances();
    FiObject* copy = tDog::GetStaticClass()->Clone();
    FiClass* twin = CastObject<FiClass>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(twin->GetName().GetChars(), "tDog");
    // The copy points at the original's field list and does not own it, so destroying the copy has
    // to leave that list alone. It is not listed either, or the name tDog would occur twice.
    EXPECT_EQ(twin->GetFields(), tDog::GetStaticClass()->GetFields());
    EXPECT_EQ(twin->GetParent(), tAnimal::GetStaticClass());
    EXPECT_EQ(twin->GetRegistry(), nullptr);
    EXPECT_EQ(FcClass::GetStaticClass()->GetLiveInstances(), before + 1);
    twin->Destroy();
    // The original's fields survive the copy.
    ASSERT_NE(tDog::GetStaticClass()->GetFields(), nullptr);
    EXPECT_STREQ(tDog::GetStaticClass()->GetFields()->GetName(), "bark");
    EXPECT_EQ(FcClass::GetStaticClass()->GetLiveInstances(), before);
}

TEST(FiClassTest, ClassObjectsCanComeFromAClassObjectClass)
{
    FiClass* kennel = tKennel::GetStaticClass();
    ASSERT_NE(kennel, nullptr);
    EXPECT_EQ(kennel->GetClass(), tIndexedClass::GetStaticClass());
    EXPECT_TRUE(kennel->IsA(FcClass::GetStaticClass()));
    EXPECT_EQ(tIndexedClass::GetStaticClass()->GetParent(), FcClass::GetStaticClass());
    // The class object is the class-object class's one counted instance.
    EXPECT_EQ(tIndexedClass::GetStaticClass()->GetLiveInstances(), 1u);
    EXPECT_EQ(kennel->FindInstance("known"), nullptr);

    FiObject* made = kennel->CreateInstance("");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), kennel);
    // CreateInstance has reached tIndexedClass::AddInstance, which counts the object and stores it
    // in last; Destroy later reaches RemoveInstance, which undoes both.
    EXPECT_EQ(kennel->GetLiveInstances(), 1u);
    // The class object made by the class-object class finds its instances.
    EXPECT_EQ(kennel->FindInstance("known"), made);
    EXPECT_EQ(kennel->FindInstance("other"), nullptr);
    made->Destroy();
    EXPECT_EQ(kennel->GetLiveInstances(), 0u);
}

} // namespace

TEST(FiClassTest, ClassesKnowWhetherTheirChainHasAPostLoad)
{
    // No PostLoad is declared in tFerretKit itself, yet it answers true, since the one in tFerret
    // counts for the classes below it.
    const struct {
        FiClass* c;
        bool has;
    } cases[] = {
        {tDog::GetStaticClass(), false},      {tPuppy::GetStaticClass(), false},
        {tCat::GetStaticClass(), false},      {tAnimal::GetStaticClass(), false},
        {tFerret::GetStaticClass(), true},    {tFerretKit::GetStaticClass(), true},
        {tIndexedClass::GetStaticClass(), false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.c, nullptr);
        EXPECT_EQ(c.c->HasPostLoad(), c.has) << c.c->GetName().GetChars();
    }
    // A class registered by hand may have one for all anyone knows; a copy
    // of a class object keeps the answer.
    FcClass* temporary = FcClass::Create();
    ASSERT_NE(temporary, nullptr);
    // The cautious answer is the default: true until registration has settled the question.
    EXPECT_TRUE(temporary->HasPostLoad());
    temporary->Destroy();
    FiObject* copy = tDog::GetStaticClass()->Clone();
    ASSERT_NE(CastObject<FiClass>(copy), nullptr);
    // A fresh class object answers true, so false here shows that the copy took its answer from
    // tDog.
    EXPECT_FALSE(CastObject<FiClass>(copy)->HasPostLoad());
    copy->Destroy();
}
