/*
 * Registers the two test classes for reflection, serialises their record by hand, and fills and
 * compares whole objects. A test can fill an object, take it through a file form and ask how the
 * copy differs, which comes back as a member's name. A new member of tAllFields has to be added to
 * the registration, the filling and the comparison alike, or its loss goes unnoticed.
 */
#include "tests/support/FieldTestObjects.h"

#include "core/archive/FiArchive.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

// The double is compared by its bytes, so 0.0 and -0.0 differ while two NaNs of the same bits
// match; plain == would answer the other way in both cases.
bool tRecord::operator==(const tRecord& other) const
{
    return tiny == other.tiny && shorty == other.shorty && code == other.code &&
           std::memcmp(&wide, &other.wide, sizeof wide) == 0 && text == other.text &&
           std::equal(shorts, shorts + 3, other.shorts) && std::equal(ints, ints + 3, other.ints) &&
           std::equal(nats, nats + 2, other.nats);
}

// The values go out in the order in which Read takes them back, and the two inner blocks close
// before the record's own.
FiOutputArchive& Write(FiOutputArchive& archive, const tRecord& record)
{
    archive.BeginBlock("tRecord");
    archive.Int8(record.tiny);
    archive.Int16(record.shorty);
    archive.Nat16(record.code);
    archive.Float64(&record.wide);
    archive.UnicodeString(record.text);
    archive.FieldName("shorts");
    archive.Int16Array(record.shorts, 3);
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

// EndBlock is called just for a block whose BeginBlock answered true. When the outer block is
// refused the record stays as it was; when an inner one is refused, its array keeps its values and
// reading goes on.
FiInputArchive& Read(FiInputArchive& archive, tRecord& record)
{
    if (!archive.BeginBlock("tRecord")) {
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
    archive.Int16Array(record.shorts, 3);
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

FC_DEFINE_CLASS(tAllFields, tbNode, GetObjectFileTestModule)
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
    FC_FIELD(bytes);
    FC_FIELD(codes);
    FC_FIELD(shorts);
    FC_FIELD(tinies);
    FC_FIELD(precise);
    FC_FIELD(names);
    FC_FIELD(table);
    FC_FIELD(words);
    FC_FIELD(floats);
    FC_FIELD(record);
    FC_FIELD_AS(mode, FtInt32);
}

FC_DEFINE_CLASS(tAllFieldsDerived, tAllFields, GetGameModule)
{
    FC_FIELD(extra);
}

// The arrays are appended to, not replaced, so the object should be a fresh one: a second call
// would leave 22 weights where the first left 11. Many values sit at the ends of their ranges,
// where a truncation or a wrong sign shows.
void FillAllFields(tAllFields& o, float seed)
{
    // The cast drops the fraction: a seed of 1.6 gives 6.4, then 6, and so 3.
    o.value = static_cast<s32>(seed * 4.0f) - 3;
    o.flag = true;
    o.ratio = seed / 3.0f;
    o.small = 250;
    o.count = 4000000000u;
    // The smallest s32, written as a difference because 2147483648 does not fit an int and so
    // cannot be negated as one.
    o.delta = -2147483647 - 1;
    o.label = " <lead & \"blanks\">\t\n";
    // Minus zero equals zero under ==, and 1e-42 is a subnormal that flush-to-zero arithmetic
    // would lose; the comparison by bits tells both.
    o.position = {seed, -0.0f, 1e-42f};
    o.tint = {0.1f, 0.2f, 0.3f};
    o.curve.Set(1.0f, 2.0f, 3.0f, 4.0f, -1.0f, 9.5f);
    o.unit = {0.0f, 0.25f, 0.5f, 3.4028235e38f};
    o.channel = {seed * 2.0f, 0xDEADBEEFu};
    o.bounds.Set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, seed);
    // Four entries make a quarter turn in the xy plane; the other five keep what the default
    // constructor gives.
    FcMatrix3x3 rotation;
    rotation.m00 = 0.0f;
    rotation.m01 = 1.0f;
    rotation.m10 = -1.0f;
    rotation.m11 = 0.0f;
    o.transform.SetRotation(rotation);
    o.transform.SetTranslation({seed, seed + 1, seed + 2});
    for (int i = 0; i < 11; ++i) {
        // With a seed of 1, item 1 is 1/7, which no float holds exactly, and item 7 is exactly 1.
        o.weights.Add(seed * static_cast<float>(i) / 7.0f);
    }
    for (u8 b : {u8(0), u8(255), u8(60)}) {
        o.bytes.Add(b);
    }
    o.codes.Add(0);
    o.codes.Add(65535);
    o.shorts.Add(-32768);
    o.shorts.Add(7);
    o.tinies.Add(-5);
    o.precise.Add(1.0 / 3.0 + seed);
    o.names.Add(FcString("one"));
    o.names.Add(FcString(""));
    o.names.Add(FcString("&amp; stays text"));
    FcArray<s32> row;
    row.Add(-1);
    row.Add(2147483647);
    o.table.Add(row);
    o.table.Add(FcArray<s32>());
    o.words.Add(0);
    o.words.Add(0xFFFFFFFFu);
    o.floats.Add(-0.5f);
    o.record.tiny = -128;
    o.record.shorty = -32768;
    o.record.code = 65535;
    o.record.wide = 0.1 + seed;
    o.record.text = FcUnicodeString(u"h\u00e9llo \u4e16");
    o.record.shorts[0] = -1;
    o.record.shorts[2] = 32767;
    o.record.ints[1] = -2147483647 - 1;
    o.record.nats[0] = 4294967295u;
    o.mode = tMode::Reverse;
}

namespace {

bool SameBits(std::initializer_list<float> a, std::initializer_list<float> b)
{
    return a.size() == b.size() && std::memcmp(a.begin(), b.begin(), a.size() * sizeof(float)) == 0;
}

// Links are compared through names, since a loaded object can point to copies whose addresses
// differ; a null link matches another null.
std::string NameOf(const FiObject* object)
{
    return object != nullptr ? object->GetName().GetChars() : "(null)";
}

// The counts are compared first because std::equal with three iterators reads from b as many items
// as a has, whatever b holds.
template <typename T>
bool SameItems(const FcArray<T>& a, const FcArray<T>& b)
{
    return a.count == b.count && std::equal(a.begin(), a.end(), b.begin());
}

// An array without items may have a null pointer, which memcmp must not be given even for zero
// bytes, so a count of zero answers before it.
bool SameFloatItems(const float* a, u32 countA, const float* b, u32 countB)
{
    return countA == countB && (countA == 0 || std::memcmp(a, b, countA * sizeof(float)) == 0);
}

} // namespace

std::string DifferenceOfAllFields(const tAllFields& a, const tAllFields& b)
{
    const FcMatrix3x3& ra = a.transform.rotation;
    const FcMatrix3x3& rb = b.transform.rotation;
    const FcVector& ta = a.transform.translation;
    const FcVector& tb = b.transform.translation;
    // Starting from equal counts keeps the index inside both arrays, and the loop ends at the
    // first pair that differs.
    bool sameLinks = a.links.count == b.links.count;
    for (u32 i = 0; sameLinks && i < a.links.count; ++i) {
        sameLinks = NameOf(a.links[i]) == NameOf(b.links[i]);
    }
    bool sameTable = a.table.count == b.table.count;
    for (u32 i = 0; sameTable && i < a.table.count; ++i) {
        sameTable = SameItems(a.table[i], b.table[i]);
    }
    // Every row is worked out before the table is looked through, so each must be valid on its
    // own, with its own count test. The order of the rows decides the answer: when tint and names
    // both differ, the result is "tint".
    const struct {
        const char* name;
        bool same;
    } checks[] = {
        {"name", a.name == b.name},
        {"value", a.value == b.value},
        {"flag", a.flag == b.flag},
        {"ratio", SameBits({a.ratio}, {b.ratio})},
        {"small", a.small == b.small},
        {"count", a.count == b.count},
        {"delta", a.delta == b.delta},
        {"label", a.label == b.label},
        {"position", SameBits({a.position.x, a.position.y, a.position.z}, {b.position.x, b.position.y, b.position.z})},
        {"tint", SameBits({a.tint.r, a.tint.g, a.tint.b}, {b.tint.r, b.tint.g, b.tint.b})},
        {"curve", SameBits({a.curve.value0, a.curve.value1, a.curve.value2, a.curve.value3, a.curve.min_t,
                            a.curve.max_t, a.curve.range, a.curve.scale},
                           {b.curve.value0, b.curve.value1, b.curve.value2, b.curve.value3, b.curve.min_t,
                            b.curve.max_t, b.curve.range, b.curve.scale})},
        {"unit", SameBits({a.unit.value0, a.unit.value1, a.unit.value2, a.unit.value3},
                          {b.unit.value0, b.unit.value1, b.unit.value2, b.unit.value3})},
        {"channel", SameBits({a.channel.value}, {b.channel.value}) && a.channel.crc == b.channel.crc},
        {"p_link", NameOf(a.p_link) == NameOf(b.p_link)},
        {"links", sameLinks},
        {"bounds", a.bounds.valid == b.bounds.valid &&
                       SameBits({a.bounds.xmin, a.bounds.ymin, a.bounds.zmin, a.bounds.xmax, a.bounds.ymax,
                                 a.bounds.zmax},
                                {b.bounds.xmin, b.bounds.ymin, b.bounds.zmin, b.bounds.xmax, b.bounds.ymax,
                                 b.bounds.zmax})},
        {"transform", SameBits({ra.m00, ra.m01, ra.m02, ra.m10, ra.m11, ra.m12, ra.m20, ra.m21, ra.m22, ta.x, ta.y,
                                ta.z},
                               {rb.m00, rb.m01, rb.m02, rb.m10, rb.m11, rb.m12, rb.m20, rb.m21, rb.m22, tb.x, tb.y,
                                tb.z})},
        {"weights", SameFloatItems(a.weights.items, a.weights.count, b.weights.items, b.weights.count)},
        {"bytes", SameItems(a.bytes, b.bytes)},
        {"codes", SameItems(a.codes, b.codes)},
        {"shorts", SameItems(a.shorts, b.shorts)},
        {"tinies", SameItems(a.tinies, b.tinies)},
        {"precise", a.precise.count == b.precise.count &&
                        (a.precise.count == 0 ||
                         std::memcmp(a.precise.items, b.precise.items, a.precise.count * sizeof(double)) == 0)},
        {"names", SameItems(a.names, b.names)},
        {"table", sameTable},
        {"words", a.words.count == b.words.count && std::equal(a.words.begin(), a.words.end(), b.words.begin())},
        {"floats", SameFloatItems(a.floats.items, a.floats.count, b.floats.items, b.floats.count)},
        {"record", a.record == b.record},
        {"mode", a.mode == b.mode},
    };
    for (const auto& check : checks) {
        if (!check.same) {
            return check.name;
        }
    }
    return {};
}
