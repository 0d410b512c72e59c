#pragma once

// Registered classes of the object file tests and fuzz targets: a small
// hierarchy (its class with a member of every field type is in
// FieldTestObjects.h), classes for the load policies and for live instances
// found by name, and byte helpers to build and read files by hand. Free of
// any test framework, so that fuzz targets can use them too.
#include "core/maths/FcBoundingBox.h"
#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcObjectLoadScope.h"

#include <string>
#include <vector>

// "FTestObjects": the module of the test classes.
FcModule* GetObjectFileTestModule();

// The root of the test classes: a name, and a record of every live instance
// and of every PostLoad, so that tests can see what a load made and destroy
// what is left.
class tbObject : public FiObject {
    FC_DECLARE_CLASS(tbObject);

public:
    tbObject();
    ~tbObject() override;
    void SetName(const FcString& n) override { name = n; }
    const FcString& GetName() const override { return name; }
    void PostLoad() override;

    FcString name;
    // Not reflected: how often PostLoad ran on this object.
    u32 post_loads = 0;

    static u32 LiveCount();
    // Destroys every test object still alive and forgets the PostLoad
    // records (they would point at destroyed objects).
    static void DestroyAll();
    // Names of the objects whose PostLoad ran, in order, and the objects.
    static std::vector<std::string>& PostLoads();
    static std::vector<tbObject*>& PostLoadOrder();
};

// Three fields: the byte-exact tests build their files from these.
class tbPair : public tbObject {
    FC_DECLARE_CLASS(tbPair);

public:
    u32 a = 0;
    FcString b;
    tbPair* p_next = nullptr;
};

class tbOther;

// A node of a tree: a value, a link, children.
class tbNode : public tbObject {
    FC_DECLARE_CLASS(tbNode);

public:
    s32 value = 0;
    tbNode* p_next = nullptr;
    FcPOD32Array<tbNode*> children;
    tbOther* p_other = nullptr;
};

// The class with a member of every field type, tAllFields, is a tbNode too
// (FieldTestObjects.h).

// Another branch of the hierarchy, with a node of its own.
class tbOther : public tbObject {
    FC_DECLARE_CLASS(tbOther);

public:
    float weight = 0.0f;
    tbNode* p_inner = nullptr;
};

// A class that cannot be created by name.
class tbAbstract : public tbNode {
    FC_DECLARE_ABSTRACT_CLASS(tbAbstract);
};

// Owns what its link points to, as scene nodes own their children.
class tbOwner : public tbObject {
    FC_DECLARE_CLASS(tbOwner);

public:
    tbOwner() = default;
    tbOwner(const tbOwner&) = delete;
    ~tbOwner() override;
    tbObject* p_owned = nullptr;
};

// A class-object class that finds the live instances of its classes by
// name, as resource classes do.
class tbIndexedClass : public FcClass {
    FC_DECLARE_CLASS(tbIndexedClass);

public:
    FiObject* FindInstance(const FcString& name) override;
};

class tbResource : public tbObject {
    FC_DECLARE_CLASS(tbResource);

public:
    u32 size = 0;
};

// Sets a class's load or save policy for the life of the guard.
class tbPolicyGuard {
public:
    enum Kind { kLoad, kSave };
    tbPolicyGuard(FiClass* c, Kind kind, s32 policy);
    ~tbPolicyGuard();

private:
    FiClass* m_class;
    Kind m_kind;
    s32 m_old;
};

using tbBytes = std::vector<u8>;

// Little-endian bytes built by hand.
class tbByteBuilder {
public:
    tbByteBuilder& Word(u32 value);
    tbByteBuilder& Byte(u8 value);
    tbByteBuilder& Text(const std::string& text); // the characters only
    tbByteBuilder& Bytes(const tbBytes& bytes);
    u32 Size() const { return static_cast<u32>(bytes.size()); }
    tbBytes bytes;
};

u32 WordAt(const tbBytes& bytes, u32 offset);
void SetWordAt(tbBytes& bytes, u32 offset, u32 value);

// The object tree written to memory as a binary object file (what was
// written so far when the writer fails, which answers false).
bool WriteObjectFile(FiObject* root, tbBytes& bytes);
// The object tree read from the bytes; the report says how it went.
FiObject* ReadObjectFile(const u8* data, u32 size, FiClass* expected, FsObjectLoadReport& report);
FiObject* ReadObjectFile(const tbBytes& bytes, FiClass* expected, FsObjectLoadReport* report = nullptr);

// The string table of a file as the header places it.
std::vector<std::string> StringTableOf(const tbBytes& bytes);
