/*
 * Supplies small object classes for object file tests, along with helpers that build, patch,
 * write, read and inspect file bytes. Each tbObject puts itself on a shared live list when
 * constructed and leaves it when destroyed; counting, lookup by name and the final cleanup work
 * from that list. PostLoad logs names and pointers in shared lists too, so a test should end with
 * DestroyAll to keep its objects and logs out of the next one.
 */
#include "tests/support/BinaryTestObjects.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"

#include <algorithm>
#include <iterator>

FC_DEFINE_MODULE(GetObjectFileTestModule, "FTestObjects")

namespace {

// A local static is built on first use, so an object constructed during static initialization
// still finds the list ready.
std::vector<tbObject*>& LiveObjects()
{
    static std::vector<tbObject*> live;
    return live;
}

} // namespace

tbObject::tbObject()
{
    LiveObjects().push_back(this);
}

tbObject::~tbObject()
{
    // Searched from the newest: objects mostly go in the reverse order.
    auto& live = LiveObjects();
    auto found = std::find(live.rbegin(), live.rend(), this);
    if (found != live.rend()) {
        // A reverse iterator's base() is one element further on, hence the step first: in [A, B,
        // C] with B found, found.base() is C and next(found).base() is B.
        live.erase(std::next(found).base());
    }
}

// Both logs grow together, so the same index in each means the same call. The pointers stay logged
// after their objects die, so compare them but don't follow them.
void tbObject::PostLoad()
{
    ++post_loads;
    PostLoads().push_back(name.GetChars());
    PostLoadOrder().push_back(this);
}

u32 tbObject::LiveCount()
{
    return static_cast<u32>(LiveObjects().size());
}

void tbObject::DestroyAll()
{
    // What owners own is on the list too: it goes by itself.
    for (tbObject* object : LiveObjects()) {
        if (tbOwner* owner = CastObject<tbOwner>(object)) {
            // Without this, an owned object newer than its owner would be destroyed first by the
            // loop below, and the owner's destructor would then destroy it again.
            owner->p_owned = nullptr;
        }
    }
    // Ends because every destroyed object takes itself off the list.
    while (!LiveObjects().empty()) {
        LiveObjects().back()->Destroy();
    }
    PostLoads().clear();
    PostLoadOrder().clear();
}

std::vector<tbObject*>& tbObject::PostLoadOrder()
{
    static std::vector<tbObject*> objects;
    return objects;
}

std::vector<std::string>& tbObject::PostLoads()
{
    static std::vector<std::string> names;
    return names;
}

FC_DEFINE_CLASS(tbObject, FiObject, GetObjectFileTestModule) {}

FC_DEFINE_CLASS(tbPair, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(a);
    FC_FIELD(b);
    FC_FIELD(p_next);
}

FC_DEFINE_CLASS(tbNode, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(value);
    FC_FIELD(p_next);
    FC_FIELD(children);
    FC_FIELD(p_other);
}

FC_DEFINE_CLASS(tbOther, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(weight);
    FC_FIELD(p_inner);
}

FC_DEFINE_ABSTRACT_CLASS(tbAbstract, tbNode, GetObjectFileTestModule) {}

tbOwner::~tbOwner()
{
    if (p_owned != nullptr) {
        p_owned->Destroy();
    }
}

FC_DEFINE_CLASS(tbOwner, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(p_owned);
}

// Matches the exact class, not derived ones, and returns the oldest live object of that name, or
// null.
FiObject* tbIndexedClass::FindInstance(const FcString& name)
{
    for (tbObject* object : LiveObjects()) {
        if (object->GetClass() == this && object->name == name) {
            return object;
        }
    }
    return nullptr;
}

FC_DEFINE_CLASS(tbIndexedClass, FcClass, GetObjectFileTestModule) {}

FC_DEFINE_CLASS_NAMED(tbResource, "tbResource", tbObject, GetObjectFileTestModule, tbIndexedClass)
{
    FC_FIELD(size);
}

// Sets one policy of the class until the guard goes. Nested guards on the same policy must end in
// reverse order, and the class must outlive them.
tbPolicyGuard::tbPolicyGuard(FiClass* c, Kind kind, s32 policy) : m_class(c), m_kind(kind)
{
    s32& slot = kind == kLoad ? c->load_policy : c->save_policy;
    m_old = slot;
    slot = policy;
}

tbPolicyGuard::~tbPolicyGuard()
{
    (m_kind == kLoad ? m_class->load_policy : m_class->save_policy) = m_old;
}

// Lowest byte first: 0x11223344 is appended as 44 33 22 11.
tbByteBuilder& tbByteBuilder::Word(u32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<u8>(value >> (8 * i)));
    }
    return *this;
}

tbByteBuilder& tbByteBuilder::Byte(u8 value)
{
    bytes.push_back(value);
    return *this;
}

// Adds neither a length nor a terminator; a caller needing a length puts a Word before it.
tbByteBuilder& tbByteBuilder::Text(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

tbByteBuilder& tbByteBuilder::Bytes(const tbBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

// Bytes past the end count as zero: {01, 02} read at 0 gives 0x0201.
u32 WordAt(const tbBytes& bytes, u32 offset)
{
    u32 value = 0;
    for (u32 i = 0; i < 4 && offset + i < bytes.size(); ++i) {
        value |= u32(bytes[offset + i]) << (8 * i);
    }
    return value;
}

// Never grows the buffer: at() throws if the word does not fit.
void SetWordAt(tbBytes& bytes, u32 offset, u32 value)
{
    for (u32 i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<u8>(value >> (8 * i));
    }
}

bool WriteObjectFile(FiObject* root, tbBytes& bytes)
{
    FcMemoryOutputFile out;
    const bool written = WriteBinaryObject(&out, root, nullptr);
    // Replaces the old contents whether or not the write succeeded.
    bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    return written;
}

FiObject* ReadObjectFile(const u8* data, u32 size, FiClass* expected, FsObjectLoadReport& report)
{
    FcMemoryInputFile file(data, size);
    return ReadBinaryObject(&file, expected, report);
}

FiObject* ReadObjectFile(const tbBytes& bytes, FiClass* expected, FsObjectLoadReport* report)
{
    FsObjectLoadReport local;
    return ReadObjectFile(bytes.data(), static_cast<u32>(bytes.size()), expected, report != nullptr ? *report : local);
}

// The word at offset 8 locates the table: a count, then a length and unpadded characters per
// string. With the table at 20 and "abc" first, its length is at 24, its text at 28 and the next
// length at 31. Too high a count stops when fewer than four bytes remain.
std::vector<std::string> StringTableOf(const tbBytes& bytes)
{
    std::vector<std::string> strings;
    u32 at = WordAt(bytes, 8);
    const u32 count = WordAt(bytes, at);
    at += 4;
    for (u32 i = 0; i < count && at + 4 <= bytes.size(); ++i) {
        const u32 length = WordAt(bytes, at);
        at += 4;
        strings.emplace_back(bytes.begin() + at, bytes.begin() + std::min<size_t>(at + length, bytes.size()));
        at += length;
    }
    return strings;
}
