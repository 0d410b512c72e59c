#include "tests/support/XmlTestObjects.h"

#include "core/archive/FiArchive.h"

#include <algorithm>
#include <cstring>

bool tXmlRecord::operator==(const tXmlRecord& other) const
{
    return tiny == other.tiny && shorty == other.shorty && code == other.code &&
           std::memcmp(&wide, &other.wide, sizeof wide) == 0 && text == other.text &&
           std::memcmp(shorts, other.shorts, sizeof shorts) == 0 && std::memcmp(ints, other.ints, sizeof ints) == 0 &&
           std::memcmp(nats, other.nats, sizeof nats) == 0;
}

FiOutputArchive& Write(FiOutputArchive& archive, const tXmlRecord& record)
{
    archive.BeginBlock("tXmlRecord");
    archive.Int8(record.tiny);
    archive.Int16(record.shorty);
    archive.Nat16(record.code);
    archive.Float64(&record.wide);
    archive.UnicodeString(record.text);
    archive.FieldName("shorts");
    archive.BeginBlock("FtInt16s");
    archive.Int16Array(record.shorts, 3);
    archive.EndBlock();
    archive.FieldName("ints");
    archive.BeginBlock("FtInts");
    archive.Int32Array(record.ints, 3);
    archive.EndBlock();
    archive.FieldName("nats");
    archive.BeginBlock("FtNats");
    archive.Nat32Array(record.nats, 2);
    archive.EndBlock();
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, tXmlRecord& record)
{
    if (!archive.BeginBlock("tXmlRecord")) {
        return archive;
    }
    archive.FieldName("tiny");
    archive.Int8(&record.tiny);
    archive.FieldName("shorty");
    archive.Int16(&record.shorty);
    archive.FieldName("code");
    archive.Nat16(&record.code);
    archive.FieldName("wide");
    archive.Float64(&record.wide);
    archive.FieldName("text");
    archive.UnicodeString(record.text);
    archive.FieldName("shorts");
    if (archive.BeginBlock("FtInt16s")) {
        archive.Int16Array(record.shorts, 3);
        archive.EndBlock();
    }
    archive.FieldName("ints");
    if (archive.BeginBlock("FtInts")) {
        archive.Int32Array(record.ints, 3);
        archive.EndBlock();
    }
    archive.FieldName("nats");
    if (archive.BeginBlock("FtNats")) {
        archive.Nat32Array(record.nats, 2);
        archive.EndBlock();
    }
    archive.EndBlock();
    return archive;
}

tXmlThing::tXmlThing()
{
    Live().push_back(this);
}

tXmlThing::tXmlThing(const tXmlThing& other) : FiObject(other)
{
    Live().push_back(this);
}

tXmlThing::~tXmlThing()
{
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void tXmlThing::PostLoad()
{
    ++post_loads;
    PostLoadOrder().push_back(this);
}

std::vector<tXmlThing*>& tXmlThing::Live()
{
    static std::vector<tXmlThing*> live;
    return live;
}

std::vector<tXmlThing*>& tXmlThing::PostLoadOrder()
{
    static std::vector<tXmlThing*> order;
    return order;
}

void tXmlThing::DestroyAll()
{
    while (!Live().empty()) {
        Live().back()->Destroy();
    }
    PostLoadOrder().clear();
}

FC_DEFINE_CLASS(tXmlThing, FiObject, GetCoreModule)
{
    FC_FIELD(flag);
    FC_FIELD(ratio);
    FC_FIELD(small);
    FC_FIELD(count);
    FC_FIELD(delta);
    FC_FIELD(label);
    FC_FIELD(position);
    FC_FIELD(tint);
    FC_FIELD(curve);
    FC_FIELD(unit);
    FC_FIELD(channel);
    FC_FIELD(p_link);
    FC_FIELD(links);
    FC_FIELD(bounds);
    FC_FIELD(transform);
    FC_FIELD(weights);
    FC_FIELD(words);
    FC_FIELD(codes);
    FC_FIELD(bytes);
    FC_FIELD(names);
    FC_FIELD(record);
}

FC_DEFINE_CLASS(tXmlDerived, tXmlThing, GetGameModule)
{
    FC_FIELD(extra);
}

FC_DEFINE_CLASS(tXmlByName, tXmlThing, GetCoreModule)
{
    fields->save_policy = FiClass::kSaveByReference;
}

FC_DEFINE_CLASS(tXmlLink, FiObject, GetCoreModule)
{
    FC_FIELD(p_next);
}

tXmlLink* tXmlLink::MakeChain(u32 length)
{
    tXmlLink* first = length != 0 ? tXmlLink::Create() : nullptr;
    tXmlLink* last = first;
    for (u32 i = 1; i < length; ++i) {
        last->p_next = tXmlLink::Create();
        last = last->p_next;
    }
    return first;
}

void tXmlLink::DestroyChain(tXmlLink* first)
{
    while (first != nullptr) {
        tXmlLink* next = first->p_next;
        first->Destroy();
        first = next;
    }
}

void FillThing(tXmlThing& thing, float seed)
{
    thing.flag = true;
    thing.ratio = seed / 3.0f;
    thing.small = 250;
    thing.count = 4000000000u;
    thing.delta = -2147483647 - 1;
    thing.label = " <lead & \"blanks\">\t\n";
    thing.position = {seed, -0.0f, 1e-42f};
    thing.tint = {0.1f, 0.2f, 0.3f};
    thing.curve.Set(1.0f, 2.0f, 3.0f, 4.0f, -1.0f, 9.5f);
    thing.unit = {0.0f, 0.25f, 0.5f, 3.4028235e38f};
    thing.channel = {seed * 2.0f, 0xDEADBEEFu};
    thing.bounds.Set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, seed);
    FcMatrix3x3 rotation;
    rotation.m00 = 0.0f;
    rotation.m01 = 1.0f;
    rotation.m10 = -1.0f;
    rotation.m11 = 0.0f;
    thing.transform.SetRotation(rotation);
    thing.transform.SetTranslation({seed, seed + 1, seed + 2});
    for (int i = 0; i < 11; ++i) {
        thing.weights.Add(seed * static_cast<float>(i) / 7.0f);
    }
    thing.words.Add(0);
    thing.words.Add(0xFFFFFFFFu);
    thing.codes.Add(0);
    thing.codes.Add(65535);
    thing.bytes.Add(0);
    thing.bytes.Add(255);
    thing.bytes.Add(60);
    thing.names.Add(FcString("one"));
    thing.names.Add(FcString(""));
    thing.names.Add(FcString("&amp; stays text"));
    thing.record.tiny = -128;
    thing.record.shorty = -32768;
    thing.record.code = 65535;
    thing.record.wide = 0.1 + seed;
    thing.record.text = FcUnicodeString(u"h\u00e9llo \u4e16");
    thing.record.shorts[0] = -1;
    thing.record.shorts[2] = 32767;
    thing.record.ints[1] = -2147483647 - 1;
    thing.record.nats[0] = 4294967295u;
}
