/*
 * Tests the low-level XML text writer against a memory file: element layout, number lists, exact
 * numbers, escaping and buffering. Calls build up text in the writer's buffer, and Flush passes
 * the remainder to the file, so each test flushes before looking at the content. The number tests
 * send the text through XmlTextToDouble to prove that nothing was lost.
 */
#include "core/objectfile/FcXmlTextOutput.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string TextOf(const FcMemoryOutputFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// A memory stream that remembers the size of every write and can refuse them.
class WriteSizeFile : public FcMemoryOutputFile {
public:
    bool Write(const void* data, u32 size) override
    {
        // The size is recorded before the refusal is decided, so refused writes are listed as
        // well.
        sizes.push_back(size);
        return refuse ? false : FcMemoryOutputFile::Write(data, size);
    }
    std::vector<u32> sizes;
    bool refuse = false;
};

} // namespace

TEST(FcXmlTextOutput, IndentsElementsAndKeepsScalarsOnTheirLine)
{
    FcMemoryOutputFile file;
    FcXmlTextOutput out(&file);
    out.OpenElement("p_root");
    // Attributes go right after OpenElement, while the start tag is still unfinished. What follows
    // decides the layout: a scalar keeps the end tag on its line, a child element moves it to a
    // line of its own, and nothing at all gives the self-closed form.
    out.Attribute("type", "FiObject*");
    out.Attribute("index", "1");
    out.OpenElement("speed");
    out.Attribute("type", "FtFloat32");
    out.WriteFloat(0.1234567f);
    out.CloseElement();
    out.OpenElement("empty");
    out.CloseElement();
    out.OpenElement("pos");
    out.OpenElement("x");
    out.WriteInt(-5);
    out.CloseElement();
    out.CloseElement();
    out.CloseElement();
    out.CloseElement(); // nothing open: nothing written
    // With no start tag open the attribute is dropped, so the text ends at the root's end tag.
    out.Attribute("late", "x");
    ASSERT_TRUE(out.Flush());
    EXPECT_EQ(TextOf(file),
              "<p_root type = \"FiObject*\" index = \"1\">\n"
              "\t<speed type = \"FtFloat32\">0.123456702</speed>\n"
              "\t<empty/>\n"
              "\t<pos>\n"
              "\t\t<x>-5</x>\n"
              "\t</pos>\n"
              "</p_root>");
}

TEST(FcXmlTextOutput, NumberListsBreakAfterEveryPerLineValue)
{
    struct Case {
        u32 count;
        const char* text;
    };
    // A number is followed by a space, except the ninth on a line, which is followed by a line
    // break and indent. So 9 values leave the end tag on a new line, while 10 leave it after "10
    // ".
    const Case cases[] = {
        {0, "<a>\n\t</a>"},
        {3, "<a>\n\t1 2 3 </a>"},
        {9, "<a>\n\t1 2 3 4 5 6 7 8 9\n\t</a>"},
        {10, "<a>\n\t1 2 3 4 5 6 7 8 9\n\t10 </a>"},
    };
    const float values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const Case& c : cases) {
        FcMemoryOutputFile file;
        FcXmlTextOutput out(&file);
        out.OpenElement("a");
        out.WriteFloatArray(values, c.count, 9);
        out.CloseElement();
        out.Flush();
        EXPECT_EQ(TextOf(file), c.text) << c.count;
    }

    FcMemoryOutputFile file;
    FcXmlTextOutput out(&file);
    const u16 nats[2] = {65535, 7};
    const s16 ints[2] = {-32768, 7};
    const u32 bigs[2] = {4294967295u, 0};
    // The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int
    // literal.
    const s32 signs[2] = {-2147483647 - 1, 1};
    out.WriteNat16Array(nats, 2, 9);
    out.WriteInt16Array(ints, 2, 9);
    out.WriteNat32Array(bigs, 2, 9);
    out.WriteInt32Array(signs, 2, 9);
    out.Flush();
    EXPECT_EQ(TextOf(file), "65535 7 \n-32768 7 \n4294967295 0 \n-2147483648 1 ");
}

TEST(FcXmlTextOutput, NumbersCarryEveryBit)
{
    // Includes the largest float, the smallest normal one, the smallest denormal and negative
    // zero; the bytes are compared so that the sign of zero counts.
    const float floats[] = {0.1f, 1.0f / 3.0f, 3.40282347e+38f, 1.17549435e-38f, 1.4e-45f, -0.0f, 16777217.0f};
    for (float f : floats) {
        FcMemoryOutputFile file;
        FcXmlTextOutput out(&file);
        out.WriteFloat(f);
        out.Flush();
        const std::string text = TextOf(file);
        double back = 0;
        XmlTextToDouble(text.c_str(), back);
        const float read = static_cast<float>(back);
        EXPECT_EQ(std::memcmp(&read, &f, sizeof f), 0) << text;
    }
    const double doubles[] = {0.1, 1.0 / 3.0, 1.7976931348623157e308, 4.9e-324, -2.5};
    for (double d : doubles) {
        FcMemoryOutputFile file;
        FcXmlTextOutput out(&file);
        out.WriteDouble(d);
        out.Flush();
        const std::string text = TextOf(file);
        double back = 0;
        XmlTextToDouble(text.c_str(), back);
        EXPECT_EQ(back, d) << text;
    }
}

TEST(FcXmlTextOutput, EscapesWhatTheReaderWouldTakeForMarkup)
{
    FcMemoryOutputFile file;
    FcXmlTextOutput out(&file);
    out.OpenElement("s");
    out.Attribute("name", "a\"b<&>'c");
    const char text[] = " \t<a & b>\"q\" \0z";
    // The length drops only the terminator, so the zero inside the text is written too. Leading
    // blanks become character references while later spaces stay plain, and quotes are escaped in
    // attributes but not in text.
    out.WriteText(text, sizeof text - 1);
    out.CloseElement();
    out.Flush();
    EXPECT_EQ(TextOf(file), "<s name = \"a&quot;b&lt;&amp;&gt;'c\">&#32;&#9;&lt;a &amp; b&gt;\"q\" &#0;z</s>");
}

TEST(FcXmlTextOutput, WritesTheFileInBlocksAndReportsFailures)
{
    WriteSizeFile file;
    FcXmlTextOutput out(&file);
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 5; ++i) {
        out.WriteRaw(chunk.c_str());
    }
    // 5000 characters fill two blocks of 2048, and the remaining 904 wait in the buffer until
    // Flush.
    EXPECT_EQ(file.sizes, (std::vector<u32>{2048, 2048}));
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(file.sizes, (std::vector<u32>{2048, 2048, 904}));
    EXPECT_EQ(file.GetSize(), 5000u);

    file.refuse = true;
    // Four characters fit in the buffer, so the refusal first shows when Flush tries to write
    // them.
    out.WriteRaw("more");
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.Failed());
}
