/*
 * Drives FcXmlTokenizer and its companion number conversions with XML texts held in memory. A text
 * is wrapped in a memory file, the file is handed to a tokenizer, and the test then steps through
 * it by hand or through Trace, which flattens the token stream into one string to compare. The
 * file has to outlive its tokenizer, since bytes are fetched from it window by window. Calls build
 * on each other: the tokenizer keeps a current token, a stack of open elements and the first error
 * noted.
 */
#include "core/objectfile/FcXmlTokenizer.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/string/FcString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A memory stream that remembers the size of every read.
class ReadSizeFile : public FcMemoryInputFile {
public:
    using FcMemoryInputFile::FcMemoryInputFile;
    bool Read(void* buffer, u32 size) override
    {
        sizes.push_back(size);
        return failReads ? false : FcMemoryInputFile::Read(buffer, size);
    }
    std::vector<u32> sizes;
    bool failReads = false;
};

// The tokens of a text, one word each: "open NAME", "attr NAME=VALUE",
// "close NAME" (empty name for "/>"), "text[...]" (the element text).
std::string Trace(const std::string& text)
{
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    FcXmlTokenizer tokens(&file);
    std::string out;
    // The bound keeps a tokenizer that stops advancing from hanging the test; the " ..." at the
    // end then makes the comparison fail.
    for (int guard = 0; guard < 1000; ++guard) {
        if (!out.empty()) {
            out += ' ';
        }
        switch (tokens.GetTokenKind()) {
        case FcXmlTokenizer::kOpenToken:
            out += std::string("open ") + tokens.GetTokenName();
            tokens.NextToken();
            break;
        case FcXmlTokenizer::kAttributeToken:
            out += std::string("attr ") + tokens.GetTokenName() + "=" + tokens.GetTokenValue();
            tokens.NextToken();
            break;
        case FcXmlTokenizer::kCloseToken:
            out += std::string("close ") + tokens.GetTokenName();
            tokens.NextToken();
            break;
        case FcXmlTokenizer::kLiteralToken: {
            // The end of the input shows up as a literal token, so AtInputEnd has to be asked
            // before text is read. The separator added at the top of this round is taken off
            // again.
            if (tokens.AtInputEnd()) {
                out.pop_back();
                return out;
            }
            char buffer[FcXmlTokenizer::kContentRoom];
            // ReadContent moves on to the next token itself; a NextToken here would lose the tag
            // that follows the text.
            tokens.ReadContent(buffer);
            out += std::string("text[") + buffer + "]";
            break;
        }
        default:
            out += "none";
            tokens.NextToken();
            break;
        }
    }
    return out + " ...";
}

} // namespace

TEST(FcXmlTokenizer, TokenSequences)
{
    struct Case {
        const char* text;
        const char* tokens;
    };
    // A "/>" gives a close token with an empty name, so those expected strings end in the blank of
    // "close ". Text loses its leading blanks but keeps trailing ones, and entities such as &lt;
    // come through undecoded.
    const Case cases[] = {
        {"<a x='1' y=\"2\"/>", "open a attr x=1 attr y=2 close "},
        {"<a>  12 \n</a>", "open a text[12 \n] close a"},
        // A name without '=' ends the tag; the element stays open, also
        // when the tag ends with "/>".
        {"<a b><c/>", "open a open c close "},
        {"<a b/>x", "open a text[x]"},
        // Three dashes and '>' do not end a comment; two after a restart do.
        {"<!-- a --->b-->c", "text[c]"},
        {"<!-- a ---->b--><d/>", "open d close "},
        {"<!-- x -->  <e/>", "open e close "},
        {"<?xml version=\"1.0\"?>\n<r/>", "open r close "},
        {"<?pi a=\"?\" ?><r/>", "open r close "},
        {"<!DOCTYPE r><r/>", "open r close "},
        {"<!-x><r/>", "text[x>] open r close "},
        // Junk between an end tag's name and '>' is passed; the byte after
        // the '>' is kept.
        {"<a></a junk><b/>", "open a close a open b close "},
        {"<a>&lt;&amp;</a>", "open a text[&lt;&amp;] close a"},
        {"<a v=\"&lt;\"/>", "open a attr v=&lt; close "},
        {"<a v=\"unclosed", "open a attr v=unclosed"},
        {"text only", "text[text only]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trace(c.text), c.tokens) << c.text;
    }
}

// The two limits behave differently. The three name characters that do not fit are read as the
// next name and appear as the attribute nnn, while the ten surplus value characters are dropped
// and the close token follows directly.
TEST(FcXmlTokenizer, LongNamesAndValuesAreCutAtTheirRoom)
{
    const std::string name(FcXmlTokenizer::kNameRoom + 3, 'n');
    const std::string value(FcXmlTokenizer::kValueRoom + 10, 'v');
    const std::string text = "<" + name + "=\"" + value + "\"/>";
    const std::string expected = "open " + std::string(FcXmlTokenizer::kNameRoom, 'n') + " attr nnn=" +
                                 std::string(FcXmlTokenizer::kValueRoom, 'v') + " close ";
    EXPECT_EQ(Trace(text), expected);

    // Element text through a small buffer keeps what fits and passes the rest.
    FcMemoryInputFile file("<a>abcdef</a><b/>", 17);
    FcXmlTokenizer tokens(&file);
    ASSERT_TRUE(tokens.TryOpenElement("a"));
    // Four bytes hold three characters and the terminator; "def" is skipped, so the end tag is the
    // current token afterwards.
    char small[4];
    tokens.ReadContent(small, sizeof small);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(tokens.GetTokenKind(), FcXmlTokenizer::kCloseToken);
}

TEST(FcXmlTokenizer, WindowRefillsAtItsSize)
{
    struct Case {
        u32 size;
        std::vector<u32> reads;
    };
    const Case cases[] = {
        {FcXmlTokenizer::kWindowBytes, {FcXmlTokenizer::kWindowBytes}},
        {FcXmlTokenizer::kWindowBytes + 1, {FcXmlTokenizer::kWindowBytes, 1}},
        {2 * FcXmlTokenizer::kWindowBytes + 5, {FcXmlTokenizer::kWindowBytes, FcXmlTokenizer::kWindowBytes, 5}},
    };
    for (const Case& c : cases) {
        // One element whose text fills the file; its end tag crosses a window.
        std::string text = "<a>" + std::string(c.size - 7, 'x') + "</a>";
        // The tags take 3 + 4 = 7 bytes, hence size - 7 letters. With kWindowBytes + 1 the final
        // '>' alone lies in the second window, and the second read asks for just that byte.
        ASSERT_EQ(text.size(), c.size);
        ReadSizeFile file(text.data(), c.size);
        FcXmlTokenizer tokens(&file);
        ASSERT_TRUE(tokens.TryOpenElement("a"));
        FcString content;
        ASSERT_TRUE(tokens.ReadContentString(content));
        EXPECT_EQ(content.GetLength(), c.size - 7);
        EXPECT_EQ(tokens.GetTokenKind(), FcXmlTokenizer::kCloseToken);
        EXPECT_STREQ(tokens.GetTokenName(), "a");
        tokens.NextToken();
        EXPECT_TRUE(tokens.AtInputEnd());
        EXPECT_EQ(file.sizes, c.reads) << c.size;
        EXPECT_FALSE(tokens.HasError());
    }
}

TEST(FcXmlTokenizer, StrayEndMarkerBytesAreOrdinaryBytes)
{
    // A 0x03 in the data, once early and once right where a window ends, is
    // neither the end of the input nor lost.
    std::string text = "<a>x\x03y</a>";
    // The padding stops three bytes short of a full window and "<b>" fills those, so the 0x03
    // after it is the first byte of the second window.
    text += std::string(FcXmlTokenizer::kWindowBytes - text.size() - 3, ' ');
    text += "<b>\x03</b><c v=\"\x03\"/>";
    ASSERT_EQ(text[FcXmlTokenizer::kWindowBytes], '\x03');
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    FcXmlTokenizer tokens(&file);
    ASSERT_TRUE(tokens.TryOpenElement("a"));
    char buffer[FcXmlTokenizer::kContentRoom];
    tokens.ReadContent(buffer);
    EXPECT_STREQ(buffer, "x\x03y");
    EXPECT_TRUE(tokens.SkipElement());
    ASSERT_TRUE(tokens.TryOpenElement("b"));
    tokens.ReadContent(buffer);
    EXPECT_STREQ(buffer, "\x03");
    EXPECT_TRUE(tokens.SkipElement());
    ASSERT_TRUE(tokens.TryOpenElement("c"));
    // After a successful TryOpenElement the first attribute is the current token, so its value can
    // be read at once.
    EXPECT_STREQ(tokens.GetTokenValue(), "\x03");
    EXPECT_TRUE(tokens.SkipElement());
    EXPECT_TRUE(tokens.AtInputEnd());
    EXPECT_EQ(tokens.GetDepth(), 0u);
}

TEST(FcXmlTokenizer, ElementStack)
{
    FcMemoryInputFile file("<a><b>", 6);
    FcXmlTokenizer tokens(&file);
    // Names are compared with case, and a failed attempt consumes nothing, so the same tag can
    // still be opened as "a".
    EXPECT_FALSE(tokens.TryOpenElement("A"));
    ASSERT_TRUE(tokens.TryOpenElement("a"));
    ASSERT_TRUE(tokens.TryOpenElement("b"));
    EXPECT_EQ(tokens.GetDepth(), 2u);
    EXPECT_STREQ(tokens.GetInnermostElement(), "b");
    EXPECT_FALSE(tokens.PopElement("x")); // removed all the same
    // An empty name matches whatever element is innermost, as the nameless close token of "/>"
    // needs. The next call fails because the stack is then empty.
    EXPECT_TRUE(tokens.PopElement(""));
    EXPECT_FALSE(tokens.PopElement(""));
    // The stack grows past its first room.
    for (u32 i = 0; i < FcXmlTokenizer::kInitialElementRoom + 10; ++i) {
        ASSERT_TRUE(tokens.PushElement("deep"));
    }
    EXPECT_EQ(tokens.GetDepth(), FcXmlTokenizer::kInitialElementRoom + 10);
    tokens.Restart();
    EXPECT_EQ(tokens.GetDepth(), 0u);
}

TEST(FcXmlTokenizer, SkipElementPassesNestedContent)
{
    const char* text = "<r><skip a=\"1\">t<in><deeper/>x</in><in/></skip><next/></r>";
    FcMemoryInputFile file(text, static_cast<u32>(std::strlen(text)));
    FcXmlTokenizer tokens(&file);
    ASSERT_TRUE(tokens.TryOpenElement("r"));
    ASSERT_TRUE(tokens.TryOpenElement("skip"));
    EXPECT_TRUE(tokens.SkipElement());
    EXPECT_EQ(tokens.GetDepth(), 1u);
    EXPECT_TRUE(tokens.TryOpenElement("next"));
    EXPECT_TRUE(tokens.SkipElement());
    EXPECT_TRUE(tokens.SkipElement());
    EXPECT_EQ(tokens.GetDepth(), 0u);

    // The end of the input or another element's end tag answer false and
    // are noted.
    struct Case {
        const char* text;
        const char* error;
    };
    // The message names the element being skipped, even in the first case, where b is still open
    // inside it.
    const Case bad[] = {
        {"<a><b>", "line 1: the file ends inside <a>"},
        {"<a>\n</b>", "line 2: </b> closes <a>"},
        {"<a><b></b>", "line 1: the file ends inside <a>"},
    };
    for (const Case& c : bad) {
        FcMemoryInputFile other(c.text, static_cast<u32>(std::strlen(c.text)));
        FcXmlTokenizer t(&other);
        ASSERT_TRUE(t.TryOpenElement("a"));
        EXPECT_FALSE(t.SkipElement()) << c.text;
        EXPECT_STREQ(t.GetErrorText(), c.error);
    }
}

TEST(FcXmlTokenizer, NumberListsStopAtTheEndTag)
{
    struct Case {
        const char* text;
        u32 found;
        float fourth;
    };
    // The result counts numbers found, not slots written: the blank after 3 starts a fourth number
    // that turns out empty and stores 0, yet the count stays 3. In the last row the 5 has no slot;
    // it is passed over and ListHadMore reports it.
    const Case cases[] = {
        {"<a>1 2 3</a>", 3, 99.0f},   // fourth untouched
        {"<a>1 2 3 </a>", 3, 0.0f},   // a blank before '<': the fourth gets 0
        {"<a>1 2.5e1 -3 4 5</a>", 4, 4.0f},
    };
    for (const Case& c : cases) {
        FcMemoryInputFile file(c.text, static_cast<u32>(std::strlen(c.text)));
        FcXmlTokenizer tokens(&file);
        ASSERT_TRUE(tokens.TryOpenElement("a"));
        float out[4] = {99, 99, 99, 99};
        EXPECT_EQ(tokens.ReadFloats(4, out), c.found) << c.text;
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[3], c.fourth) << c.text;
        EXPECT_EQ(tokens.GetTokenKind(), FcXmlTokenizer::kCloseToken);
        EXPECT_EQ(tokens.ListHadMore(), c.found == 4) << c.text;
    }

    // Values too wide for 16 bits keep their low 16 bits without an error: 65537 gives 1, -1 gives
    // 0xFFFF and 70000 gives 4464. The prefixes 0x and 0 select base 16 and base 8. The x counts
    // as an entry of value 0 and is noted as an error.
    const char* text = "<a>65537 -1 0x10 010</a><b>70000 -2 x</b>";
    FcMemoryInputFile file(text, static_cast<u32>(std::strlen(text)));
    FcXmlTokenizer tokens(&file);
    ASSERT_TRUE(tokens.TryOpenElement("a"));
    u16 nats[4] = {};
    EXPECT_EQ(tokens.ReadNat16s(4, nats), 4u);
    EXPECT_EQ(nats[0], 1);
    EXPECT_EQ(nats[1], 0xFFFF);
    EXPECT_EQ(nats[2], 16);
    EXPECT_EQ(nats[3], 8);
    EXPECT_TRUE(tokens.SkipElement());
    EXPECT_FALSE(tokens.HasError());
    ASSERT_TRUE(tokens.TryOpenElement("b"));
    s16 ints[3] = {};
    EXPECT_EQ(tokens.ReadInt16s(3, ints), 3u);
    EXPECT_EQ(ints[0], static_cast<s16>(70000 & 0xFFFF));
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[2], 0);
    EXPECT_STREQ(tokens.GetErrorText(), "line 1: 'x' is not a number");
}

TEST(FcXmlTokenizer, NumberConversions)
{
    struct IntCase {
        const char* text;
        s32 asSigned;
        u32 asUnsigned;
        bool whole;
    };
    // Signed results stop at the s32 limits, but a negative text read as unsigned wraps:
    // 4294967296 - 3000000000 = 1294967296. In "09" the leading 0 selects octal and the 9 is no
    // octal digit, so reading ends after the 0 and the text is not whole.
    const IntCase ints[] = {
        {"42", 42, 42, true},
        {"  -7 \n", -7, 4294967289u, true},
        {"+9", 9, 9, true},
        {"0x1F", 31, 31, true},
        {"010", 8, 8, true},
        {"09", 0, 0, false},
        {"3000000000", INT32_MAX, 3000000000u, true},
        {"-3000000000", INT32_MIN, 1294967296u, true},
        {"99999999999999999999", INT32_MAX, 4294967295u, true},
        {"-1", -1, 4294967295u, true},
        {"12abc", 12, 12, false},
        {"", 0, 0, false},
        {"abc", 0, 0, false},
        {"-", 0, 0, false},
    };
    for (const IntCase& c : ints) {
        s32 s = 1;
        u32 u = 1;
        // The returned pointer marks where reading stopped; XmlIsWholeNumber accepts blanks after
        // it but no other leftovers.
        const char* end = XmlTextToSigned(c.text, s);
        EXPECT_EQ(s, c.asSigned) << c.text;
        EXPECT_EQ(XmlIsWholeNumber(c.text, end), c.whole) << c.text;
        XmlTextToUnsigned(c.text, u);
        EXPECT_EQ(u, c.asUnsigned) << c.text;
    }

    struct FloatCase {
        const char* text;
        double value;
        bool whole;
    };
    // Overflow gives the largest finite double instead of infinity, and underflow gives 0; both
    // count as whole. An exponent mark without digits is left unread, so "1e" is 1 with an e left
    // over, and "0x10" stops at the x.
    const FloatCase floats[] = {
        {"1.5", 1.5, true},
        {"-.25", -0.25, true},
        {"5.", 5.0, true},
        {"1e3", 1000.0, true},
        {"2E-2", 0.02, true},
        {"1e", 1.0, false},
        {"1e400", DBL_MAX, true},
        {"-1e400", -DBL_MAX, true},
        {"1e-400", 0.0, true},
        {"4.9e-324", 4.9e-324, true},
        {"0x10", 0.0, false},
        {"inf", HUGE_VAL, true},
        {"-Infinity", -HUGE_VAL, true},
        {".", 0.0, false},
        {"", 0.0, false},
    };
    for (const FloatCase& c : floats) {
        double d = 1;
        const char* end = XmlTextToDouble(c.text, d);
        EXPECT_EQ(d, c.value) << c.text;
        EXPECT_EQ(XmlIsWholeNumber(c.text, end), c.whole) << c.text;
    }
    // NaN is unequal to itself, so it cannot go through the EXPECT_EQ of the table.
    double nan = 0;
    XmlTextToDouble("nan", nan);
    EXPECT_TRUE(std::isnan(nan));
}

TEST(FcXmlTokenizer, TokenValuesConvert)
{
    const char* text = "<a f=\"2.5\" i=\"-1\" s='hello'/>";
    FcMemoryInputFile file(text, static_cast<u32>(std::strlen(text)));
    FcXmlTokenizer tokens(&file);
    tokens.NextToken();
    float f = 0;
    // Each of these Read calls converts the current value and moves on, so f, i and s follow
    // without a NextToken between them.
    tokens.ReadFloat(f);
    EXPECT_EQ(f, 2.5f);
    s32 i = 0;
    tokens.ReadInt(i);
    EXPECT_EQ(i, -1);
    char small[3];
    tokens.ReadTokenText(small, sizeof small);
    EXPECT_STREQ(small, "he");
    EXPECT_EQ(tokens.GetTokenKind(), FcXmlTokenizer::kCloseToken);
}

TEST(FcXmlTokenizer, LinesAndFailedReads)
{
    std::string text = "<a>\n";
    text += std::string(5000, ' ');
    text += "\n\n<b>x</b>";
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    FcXmlTokenizer tokens(&file);
    ASSERT_TRUE(tokens.TryOpenElement("a"));
    EXPECT_EQ(tokens.GetTokenKind(), FcXmlTokenizer::kOpenToken);
    EXPECT_EQ(tokens.GetLine(), 4u);
    // Of the 8 bytes "<b>x</b>" the tokenizer has taken "<b", which leaves 6; the '>' is not
    // consumed with the open token.
    EXPECT_EQ(tokens.Remaining(), 6u);
    tokens.NoteError("first %d", 1);
    tokens.NoteError("second");
    EXPECT_STREQ(tokens.GetErrorText(), "line 4: first 1");

    ReadSizeFile broken("<a/>", 4);
    // Set before the tokenizer is made, so that its first read already fails. The failure then
    // looks like the end of the input, and the noted error tells it from an empty file.
    broken.failReads = true;
    FcXmlTokenizer none(&broken);
    EXPECT_TRUE(none.AtInputEnd());
    EXPECT_STREQ(none.GetErrorText(), "line 1: the file could not be read");
}
