// Binary object files from outside bytes: whatever the bytes, the reader
// either builds a tree or fails and leaves nothing behind; it stays inside
// the data and never recurses without bound. A tree it builds can be written
// again, and that file reads back. Every object a load makes is handed to
// the enclosing load scope. Each input is read twice: with every
// class loaded normally, and with one class passed over and another made by
// name only.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/maths/FcBoundingBox.h"
#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/string/FcUnicodeString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

FC_DEFINE_MODULE(GetFuzzObjectModule, "FFuzzObjects")

namespace {

std::vector<FiObject*>& LiveObjects()
{
    static std::vector<FiObject*> live;
    return live;
}

} // namespace

// Every object of the target is listed while it lives, so that each input
// can be checked for what it left behind and cleaned up.
class fzObject : public FiObject {
    FC_DECLARE_CLASS(fzObject);

public:
    fzObject() { LiveObjects().push_back(this); }
    fzObject(const fzObject&) : fzObject() {}
    ~fzObject() override
    {
        auto& live = LiveObjects();
        live.erase(std::find(live.begin(), live.end(), this));
    }
    void SetName(const FcString& n) override { name = n; }
    const FcString& GetName() const override { return name; }

    FcString name;
};

struct fzSamples {
    s16 shorts[2] = {};
    s32 longs[2] = {};
    double precise = 0.0;
    s8 tiny = 0;
    u16 half = 0;
    FcUnicodeString text;
};

FiOutputArchive& Write(FiOutputArchive& archive, const fzSamples& s)
{
    archive.BeginBlock("fzSamples");
    archive.Int16Array(s.shorts, 2);
    archive.Int32Array(s.longs, 2);
    archive.Float64(&s.precise);
    archive.Int8(s.tiny);
    archive.Nat16(s.half);
    archive.UnicodeString(s.text);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fzSamples& s)
{
    if (archive.BeginBlock("fzSamples")) {
        archive.Int16Array(s.shorts, 2);
        archive.Int32Array(s.longs, 2);
        archive.Float64(&s.precise);
        archive.Int8(&s.tiny);
        archive.Nat16(&s.half);
        archive.UnicodeString(s.text);
        archive.EndBlock();
    }
    return archive;
}

class fzOther;

class fzNode : public fzObject {
    FC_DECLARE_CLASS(fzNode);

public:
    s32 value = 0;
    fzNode* p_next = nullptr;
    FcPOD32Array<fzNode*> children;
    fzOther* p_other = nullptr;
};

class fzAllFields : public fzNode {
    FC_DECLARE_CLASS(fzAllFields);

public:
    bool flag = false;
    float ratio = 0.0f;
    u8 small = 0;
    u32 count = 0;
    FcString label;
    FcVector position;
    FcColour tint;
    FcCurve curve;
    FcUnitCurve unit;
    FcChannel channel;
    FcBoundingBox bounds;
    FcArray<float> weights;
    FcArray<u8> bytes;
    FcArray<u16> halves;
    FcArray<double> precise;
    FcArray<FcString> names;
    FcArray<FcArray<s32>> table;
    FcPOD32Array<u32> words;
    fzSamples samples;
};

class fzOther : public fzObject {
    FC_DECLARE_CLASS(fzOther);

public:
    float weight = 0.0f;
    fzNode* p_inner = nullptr;
};

FC_DEFINE_CLASS(fzObject, FiObject, GetFuzzObjectModule) {}

FC_DEFINE_CLASS(fzNode, fzObject, GetFuzzObjectModule)
{
    FC_FIELD(value);
    FC_FIELD(p_next);
    FC_FIELD(children);
    FC_FIELD(p_other);
}

FC_DEFINE_CLASS(fzAllFields, fzNode, GetFuzzObjectModule)
{
    FC_FIELD(flag);
    FC_FIELD(ratio);
    FC_FIELD(small);
    FC_FIELD(count);
    FC_FIELD(label);
    FC_FIELD(position);
    FC_FIELD(tint);
    FC_FIELD(curve);
    FC_FIELD(unit);
    FC_FIELD(channel);
    FC_FIELD(bounds);
    FC_FIELD(weights);
    FC_FIELD(bytes);
    FC_FIELD(halves);
    FC_FIELD(precise);
    FC_FIELD(names);
    FC_FIELD(table);
    FC_FIELD(words);
    FC_FIELD(samples);
}

FC_DEFINE_CLASS(fzOther, fzObject, GetFuzzObjectModule)
{
    FC_FIELD(weight);
    FC_FIELD(p_inner);
}

namespace {

FiObject* Read(const u8* data, u32 size)
{
    FcMemoryInputFile file(data, size);
    FsObjectLoadReport report;
    FiObject* root = ReadBinaryObject(&file, nullptr, report);
    if (report.status != FsObjectLoadReport::kLoaded) {
        // A failed load reports why and leaves nothing.
        if (root != nullptr || report.message.IsEmpty() || !LiveObjects().empty()) {
            std::abort();
        }
    }
    return root;
}

void ReadAndRewrite(const u8* data, u32 size)
{
    {
        // Files may name any registered class of the program. Whatever the
        // loads make is handed to this scope, which is never committed: it
        // destroys every object made, of whichever class.
        FcObjectLoadScope everything;
        FiObject* root = Read(data, size);
        if (root != nullptr) {
            FcMemoryOutputFile out;
            if (!WriteBinaryObject(&out, root, nullptr)) {
                std::abort();
            }
            const std::vector<u8> again(out.GetData(), out.GetData() + out.GetSize());
            FcMemoryInputFile file(again.data(), static_cast<u32>(again.size()));
            FsObjectLoadReport report;
            if (ReadBinaryObject(&file, nullptr, report) == nullptr || report.status != FsObjectLoadReport::kLoaded) {
                std::abort();
            }
        }
    }
    if (!LiveObjects().empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    const u32 n = static_cast<u32>(size);
    ReadAndRewrite(data, n);

    FiClass* other = fzOther::GetStaticClass();
    FiClass* all = fzAllFields::GetStaticClass();
    other->load_policy = FiClass::kLoadSkip;
    all->load_policy = FiClass::kLoadCreateOnly;
    ReadAndRewrite(data, n);
    other->load_policy = FiClass::kLoadNormal;
    all->load_policy = FiClass::kLoadNormal;
    return 0;
}
