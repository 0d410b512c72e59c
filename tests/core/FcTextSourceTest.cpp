/*
 * Checks how tokens, blanks and booleans are read from a character buffer. ReadToken skips leading
 * blanks, takes a quoted or plain token and leaves a separator in the source, which SkipBlanks
 * then steps over before the next token. The reading position is shared by these calls, so their
 * order decides what the next one sees. Putting a character back works only for the one just read.
 */
#include "core/text/FcCharBufferSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every token of the text, read with the given maximum until the source ends.
std::vector<std::string> Tokens(const char* text, u32 maximum = 100)
{
    // The maximum must lie between 2 and 100 here: token has 100 bytes, and a maximum of 1 would
    // leave it without the terminator that emplace_back needs.
    FcCharBufferSource source(text);
    std::vector<std::string> tokens;
    // The guard ends the loop even if a read fails to advance the source.
    for (int guard = 0; guard < 100 && !source.AtEnd(); ++guard) {
        char token[100];
        source.ReadToken(token, maximum);
        tokens.emplace_back(token);
    }
    return tokens;
}

} // namespace

TEST(FcTextSource, ReadTokenQuotedAndPlain)
{
    FcCharBufferSource source("  \"a b, c\"  x");
    char token[100];
    source.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "a b, c");
    source.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "x");
    EXPECT_TRUE(source.AtEnd());
    // Reading at the end is allowed and stores an empty string, so old text does not remain in the
    // token.
    source.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "");
}

TEST(FcTextSource, ReadTokenLeavesSeparatorsButConsumesBlanks)
{
    FcCharBufferSource comma("12,34");
    char token[100];
    comma.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "12");
    char c = 0;
    ASSERT_TRUE(comma.GetChar(c));
    EXPECT_EQ(c, ',');

    FcCharBufferSource blank("12 34");
    blank.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "12");
    ASSERT_TRUE(blank.GetChar(c));
    // The blank that ended the token has been consumed, unlike the comma above.
    EXPECT_EQ(c, '3');

    // A quote inside a plain token is an ordinary character.
    EXPECT_EQ(Tokens("ab\"c d"), (std::vector<std::string>{"ab\"c", "d"}));
    // Colon and closing parenthesis end a token like the comma.
    FcCharBufferSource colon("key:value)");
    colon.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "key");
    colon.SkipBlanks();
    colon.ReadToken(token, sizeof token);
    EXPECT_STREQ(token, "value");
    ASSERT_TRUE(colon.GetChar(c));
    EXPECT_EQ(c, ')');
}

TEST(FcTextSource, ParenthesisedListWithSkipBlanks)
{
    // How the vector field types read "(1, 2.5,3)".
    FcCharBufferSource source(" (1, 2.5,3)");
    char open[1];
    // The opening parenthesis is taken out of the source and stored without a terminator, so only
    // open[0] may be looked at.
    source.ReadToken(open, 1);
    EXPECT_EQ(open[0], '(');
    std::vector<std::string> values;
    for (int i = 0; i < 3; ++i) {
        char token[100];
        source.ReadToken(token, sizeof token);
        values.emplace_back(token);
        // Steps over the separator that ReadToken left behind. After the last value this is the
        // closing parenthesis, which is why the source is then at its end.
        source.SkipBlanks();
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2.5", "3"}));
    EXPECT_TRUE(source.AtEnd());
}

TEST(FcTextSource, LongTokensAreSplitAndBlankInputGivesEmpty)
{
    // The maximum includes the terminator: 4 leaves room for three characters, and the rest of the
    // word becomes the next tokens.
    EXPECT_EQ(Tokens("abcdefg", 4), (std::vector<std::string>{"abc", "def", "g"}));
    EXPECT_EQ(Tokens("ab", 2), (std::vector<std::string>{"a", "b"}));
    // Blanks are input, so one read takes place and finds nothing; the empty text below is at its
    // end at once and gives no token.
    EXPECT_EQ(Tokens(" \t\r\n\v\f "), (std::vector<std::string>{""}));
    EXPECT_EQ(Tokens(""), (std::vector<std::string>{}));
    // An unterminated quote runs to the end of the input.
    EXPECT_EQ(Tokens("\"open ended"), (std::vector<std::string>{"open ended"}));
}

TEST(FcTextSource, MaximumOneStoresOneCharacterWithoutTerminator)
{
    FcCharBufferSource source(",x");
    char guarded[2] = {'#', '#'};
    source.ReadToken(guarded, 1);
    EXPECT_EQ(guarded[0], ',');
    EXPECT_EQ(guarded[1], '#');
    // A separator stored as the only character goes back to the source.
    char c = 0;
    ASSERT_TRUE(source.GetChar(c));
    EXPECT_EQ(c, ',');

    FcCharBufferSource zero("abc");
    char untouched = '#';
    // A maximum of 0 neither stores nor consumes anything.
    zero.ReadToken(&untouched, 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(zero.GetPosition(), 0u);
}

TEST(FcTextSource, SkipBlanksAfterReportsTheFirstNonBlank)
{
    FcCharBufferSource source(" \t x");
    char c = 0;
    EXPECT_TRUE(source.SkipBlanksAfter(c));
    EXPECT_EQ(c, 'x');
    // The x was consumed by the first call, so nothing but the end is left.
    EXPECT_FALSE(source.SkipBlanksAfter(c));

    FcCharBufferSource blanks("   ");
    EXPECT_FALSE(blanks.SkipBlanksAfter(c));
}

TEST(FcTextSource, ReadBool)
{
    struct Case {
        const char* text;
        bool value;
    };
    // The whole token must match and case counts, so TRUE and truex are false. The comma after
    // true ends the token and does no harm.
    const Case cases[] = {
        {"true", true}, {"1", true}, {" \"true\"", true}, {"TRUE", false}, {"0", false},
        {"yes", false}, {"", false}, {"truex", false}, {"true,", true}, {"trueeeeeee", false},
    };
    for (const Case& c : cases) {
        FcCharBufferSource source(c.text);
        // Starting from the opposite value shows that ReadBool stores a result even for empty
        // input.
        bool value = !c.value;
        EXPECT_EQ(&source.ReadBool(value), &source);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(FcCharBufferSource, UngetOnlyTheCharacterReadLast)
{
    FcCharBufferSource source("ab", 2);
    char c = 0;
    source.UngetChar(); // nothing read yet
    ASSERT_TRUE(source.GetChar(c));
    EXPECT_EQ(c, 'a');
    source.UngetChar();
    source.UngetChar(); // a second put-back does nothing
    ASSERT_TRUE(source.GetChar(c));
    EXPECT_EQ(c, 'a');
    ASSERT_TRUE(source.GetChar(c));
    EXPECT_FALSE(source.GetChar(c));
    // If this put the b back, the source would no longer be at its end.
    source.UngetChar(); // after the end nothing was read
    EXPECT_TRUE(source.AtEnd());
}
