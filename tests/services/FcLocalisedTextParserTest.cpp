// The language text files: how their bytes become entries, and how lines
// are written so that they read back the same.
#include "services/locale/FcLocalisedTextParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Entries are kept in the order they arrive, repeats included, so comparing the vectors checks
// order and count as well as the texts.
class Collect final : public FcLocalisedTextParser::Sink {
public:
    void Entry(const std::string& key, const std::string& text) override { entries.emplace_back(key, text); }
    Entries entries;
};

// The file fed in pieces of step bytes.
Entries Parse(const std::string& file, size_t step = 4096)
{
    Collect sink;
    // The parser is told the whole size up front and gets no closing call after the last Feed.
    // That size is how a last line without a line break, as in "a,1\nb,2", can still become an
    // entry.
    FcLocalisedTextParser parser(static_cast<u32>(file.size()), sink);
    // An empty file never enters the loop, so Feed is not called at all and the position has to be
    // 0.
    for (size_t at = 0; at < file.size(); at += step) {
        // The last piece may be shorter: 10 bytes in steps of 4 are fed as 4, 4 and 2.
        const size_t n = std::min(step, file.size() - at);
        parser.Feed(reinterpret_cast<const u8*>(file.data() + at), static_cast<u32>(n));
    }
    // Dropped lines, ignored fields and carriage returns count towards the position too, since it
    // has to equal the full size.
    EXPECT_EQ(parser.GetPosition(), file.size());
    return sink.entries;
}

} // namespace

TEST(FcLocalisedTextParserTest, FieldsQuotesAndLineEnds)
{
    struct Case {
        const char* what;
        std::string file;
        Entries entries;
    };
    // A carriage return is dropped and ends nothing. "a,1\rb,2\r" is therefore read as the one
    // line "a,1b,2", whose third field is ignored, which leaves "a" with "1b".
    const Case cases[] = {
        {"plain lines", "a,one\nb,two\n", {{"a", "one"}, {"b", "two"}}},
        {"quoted text with a comma", "k,\"one, two\"\n", {{"k", "one, two"}}},
        {"doubled quote", "k,\"say \"\"hi\"\" now\"\n", {{"k", "say \"hi\" now"}}},
        {"doubled quote at the end of the text", "k,\"say \"\"hi\"\"\"\n", {{"k", "say \"hi\""}}},
        {"single quote inside disappears", "k,a\"b\n", {{"k", "ab"}}},
        {"quoted line break", "k,\"two\nlines\"\nn,x\n", {{"k", "two\nlines"}, {"n", "x"}}},
        {"quoted key with a comma", "\"a,b\",t\n", {{"a,b", "t"}}},
        {"capital key kept as written", "Gui_Player,P\n", {{"Gui_Player", "P"}}},
        {"last line without a line break", "a,1\nb,2", {{"a", "1"}, {"b", "2"}}},
        {"last line with only a key is dropped", "a,1\nb", {{"a", "1"}}},
        {"line without a comma is dropped", "lonely\na,1\n", {{"a", "1"}}},
        {"third field ignored", "a,1,extra\nb,2\n", {{"a", "1"}, {"b", "2"}}},
        {"third field with a quoted comma ignored", "a,1,\"x,y\"\nb,2\n", {{"a", "1"}, {"b", "2"}}},
        {"carriage return and line feed", "a,1\r\nb,2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"carriage returns alone make one line", "a,1\rb,2\r", {{"a", "1b"}}},
        {"carriage return dropped inside quotes", "a,\"x\r\ny\"\n", {{"a", "x\ny"}}},
        {"blanks around fields", " \tkey \t, \t a text \t\n", {{"key", "a text"}}},
        {"blanks inside quotes kept", "k,\"  padded \"\n", {{"k", "  padded "}}},
        {"empty text", "k,\n", {{"k", ""}}},
        {"trailing comma at the end of the file", "k,text,", {{"k", "text"}}},
        {"trailing comma as the end of the text", "k,text\nm,t,", {{"k", "text"}, {"m", "t"}}},
        {"quoted comma as the last byte", "k,\"a,", {{"k", "a,"}}},
        {"unclosed quote runs to the end", "k,\"open\na,1\n", {{"k", "open\na,1"}}},
        {"closing quote as the last byte", "k,\"x\"", {{"k", "x"}}},
        {"empty file", "", {}},
        {"only line feeds", "\n\n\n", {}},
        {"eight-bit text as it is", "k,caf\xE9\n", {{"k", "caf\xE9"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.file), c.entries) << c.what;
        // Bytes fed one at a time give the same entries.
        EXPECT_EQ(Parse(c.file, 1), c.entries) << c.what << " (byte by byte)";
    }
}

TEST(FcLocalisedTextParserTest, CleaningAField)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // In "\"a\"\"\"" the first quote opens, the next two give one quote and the last closes, which
    // leaves a". Blanks outside the quotes go as well, so " \"q\" " becomes q.
    const Case cases[] = {
        {"", ""},           {"  ", ""},         {"\"\"", ""},         {"\"", ""},          {"\"x\"", "x"},
        {"a\"\"b", "a\"b"}, {"a\"b\"c", "abc"}, {"a\"", "a"},         {"\"\"\"x\"", "\"x"}, {"\"a\"\"\"", "a\""},
        {" \"q\" ", "q"},   {"\t \"", ""},      {"\"\"\"\"", "\""},
    };
    for (const Case& c : cases) {
        // CleanField changes the string in place, so each case works on a copy of its own.
        std::string field = c.in;
        FcLocalisedTextParser::CleanField(field);
        EXPECT_EQ(field, c.out) << "[" << c.in << "]";
    }
}

TEST(FcLocalisedTextParserTest, WrittenLinesReadBackExactly)
{
    const std::vector<std::string> texts = {
        "plain",       "with, comma",   "\"quoted\"",   "ends with \"", "\"starts", "\"",  "\"\"",
        " lead",       "trail\t",       "two\nlines",   "",             "a,\"b\",c", "caf\xE9",
        "  both  \"\"",
    };
    std::string file;
    Entries expected;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Keys 0, 3, 6, 9 and 12 get a comma, so that keys need quoting as well as texts. The
        // number keeps every key different.
        const std::string key = "key_" + std::to_string(i) + (i % 3 == 0 ? ", odd key" : "");
        ASSERT_TRUE(AppendLocalisedTextLine(file, key, texts[i])) << texts[i];
        expected.emplace_back(key, texts[i]);
    }
    // All lines stand in one file, so a quote left open in one of them would also swallow the
    // lines after it.
    EXPECT_EQ(Parse(file), expected);

    // What no line can hold is refused, and nothing is appended.
    const std::string before = file;
    // The parser drops carriage returns even inside quotes, so this text could not be read back as
    // it was.
    EXPECT_FALSE(AppendLocalisedTextLine(file, "k", "carriage\rreturn"));
    EXPECT_FALSE(AppendLocalisedTextLine(file, "", "no key"));
    // The length is given because a string made from the bare literal would stop at the zero and
    // be just "k".
    EXPECT_FALSE(AppendLocalisedTextLine(file, std::string("k\0", 2), "zero"));
    EXPECT_EQ(file, before);
}
