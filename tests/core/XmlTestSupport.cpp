/*
 * Compares two test objects value by value and reports each difference as a test failure. Values
 * such as ratio and position are compared by their bits, referenced objects by name. A differing
 * value lets the checks go on, but a differing array count ends the function, because the loops
 * index both arrays up to the count of the first.
 */
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string NameOf(const FiObject* object)
{
    // Null gets a text of its own, so two null references match and no name is asked of a null
    // pointer.
    return object != nullptr ? object->GetName().GetChars() : "(null)";
}

template <typename T>
void ExpectSameBits(const T& a, const T& b, const char* what)
{
    // Unlike ==, this tells 0 from -0 and accepts a NaN against a NaN of the same bits.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what;
}

} // namespace

void ExpectSameThing(const tXmlThing& a, const tXmlThing& b)
{
    EXPECT_EQ(a.GetClass(), b.GetClass());
    EXPECT_EQ(NameOf(&a), NameOf(&b));
    EXPECT_EQ(a.flag, b.flag);
    ExpectSameBits(a.ratio, b.ratio, "ratio");
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.delta, b.delta);
    EXPECT_TRUE(a.label == b.label) << a.label.GetChars() << " / " << b.label.GetChars();
    ExpectSameBits(a.position, b.position, "position");
    ExpectSameBits(a.tint, b.tint, "tint");
    ExpectSameBits(a.curve, b.curve, "curve");
    ExpectSameBits(a.unit, b.unit, "unit");
    ExpectSameBits(a.channel, b.channel, "channel");
    EXPECT_EQ(NameOf(a.p_link), NameOf(b.p_link));
    ASSERT_EQ(a.links.count, b.links.count);
    for (u32 i = 0; i < a.links.count; ++i) {
        EXPECT_EQ(NameOf(a.links[i]), NameOf(b.links[i])) << i;
    }
    ExpectSameBits(a.bounds, b.bounds, "bounds");
    EXPECT_TRUE(a.transform == b.transform);
    ASSERT_EQ(a.weights.count, b.weights.count);
    for (u32 i = 0; i < a.weights.count; ++i) {
        ExpectSameBits(a.weights[i], b.weights[i], "weights");
    }
    // These four counts come before the first of their loops, so one wrong count skips the
    // elements of all four arrays and the record.
    ASSERT_EQ(a.words.count, b.words.count);
    ASSERT_EQ(a.codes.count, b.codes.count);
    ASSERT_EQ(a.bytes.count, b.bytes.count);
    ASSERT_EQ(a.names.count, b.names.count);
    for (u32 i = 0; i < a.words.count; ++i) {
        EXPECT_EQ(a.words[i], b.words[i]);
    }
    for (u32 i = 0; i < a.codes.count; ++i) {
        EXPECT_EQ(a.codes[i], b.codes[i]);
    }
    for (u32 i = 0; i < a.bytes.count; ++i) {
        EXPECT_EQ(a.bytes[i], b.bytes[i]);
    }
    for (u32 i = 0; i < a.names.count; ++i) {
        EXPECT_TRUE(a.names[i] == b.names[i]) << i;
    }
    EXPECT_TRUE(a.record == b.record);
}
