// The http backend's names of other games: asked once, kept when known, asked
// again after a wait when the service had none or failed; and the service's
// answer read without trusting it.
#include "platform/online/HttpSocialMessages.h"
#include "platform/online/TitleNames.h"

#include <gtest/gtest.h>

using namespace platform::online;
using eState = TitleNames::eState;

TEST(OnlineTitleNames, AskedOnceKeptWhenKnownAskedAgainAfterTheWait)
{
    TitleNames names;
    std::u16string name;
    const std::uint32_t t0 = 0xFFFFFF00u;  // the tick count wraps meanwhile
    EXPECT_EQ(names.Find(7, 1, t0, &name), eState::kAsk);
    names.Asking(7, 1);
    EXPECT_EQ(names.Find(7, 1, t0 + 100000, &name), eState::kAsking);
    names.Known(7, 1, u"Rival Racer");
    EXPECT_EQ(names.Find(7, 1, t0, &name), eState::kKnown);
    EXPECT_EQ(name, u"Rival Racer");
    // Another language is another name.
    EXPECT_EQ(names.Find(7, 4, t0, nullptr), eState::kAsk);
    // A later failure keeps what was known.
    names.Failed(7, 1, t0);
    EXPECT_EQ(names.Find(7, 1, t0, &name), eState::kKnown);

    const struct {
        bool unknown;
        std::uint32_t wait;
    } waits[] = {{true, TitleNames::kUnknownAgainMs}, {false, TitleNames::kFailedAgainMs}};
    for (const auto& w : waits) {
        SCOPED_TRACE(w.unknown);
        TitleNames other;
        other.Asking(9, 1);
        if (w.unknown) {
            other.Unknown(9, 1, t0);
        } else {
            other.Failed(9, 1, t0);
        }
        name = u"left";
        EXPECT_EQ(other.Find(9, 1, t0 + w.wait - 1, &name), eState::kUnknown);
        EXPECT_EQ(name, u"left");
        EXPECT_EQ(other.Find(9, 1, t0 + w.wait, &name), eState::kAsk);
    }
}

TEST(OnlineTitleNames, BoundedAndLanguageCodes)
{
    TitleNames names;
    for (std::uint32_t t = 1; t <= TitleNames::kMaxEntries + 10; ++t) {
        names.Known(t, 1, u"x");
    }
    EXPECT_EQ(names.Size(), TitleNames::kMaxEntries);
    // The oldest went.
    EXPECT_EQ(names.Find(1, 1, 0, nullptr), eState::kAsk);
    EXPECT_EQ(names.Find(TitleNames::kMaxEntries + 10, 1, 0, nullptr), eState::kKnown);

    const struct {
        std::uint32_t language;
        const char* code;
    } codes[] = {{1, "en"}, {3, "de"}, {4, "fr"}, {5, "es"}, {6, "it"}, {0, ""}, {2, ""}, {99, ""}};
    for (const auto& c : codes) {
        EXPECT_STREQ(TitleNames::LanguageCode(c.language), c.code) << c.language;
    }
}

TEST(OnlineTitleNames, TheServicesAnswerIsReadWithoutTrust)
{
    const std::string tooLong(HttpSocialReader::kMaxTitleNameBytes + 1, 'a');
    const std::string longest(HttpSocialReader::kMaxTitleNameBytes, 'a');
    const struct {
        std::string body;
        bool ok;
        std::u16string name;
    } cases[] = {
        {R"({"title_id":4660,"name":"Rival Racer"})", true, u"Rival Racer"},
        // Beyond Latin-1 and beyond the first plane.
        {"{\"title_id\":4660,\"name\":\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81\"}", true,
         u"Caf\u00E9 \u20AC \U0001F3C1"},
        // Control characters are not shown as they are.
        {R"({"title_id":4660,"name":"a\u0007b\nc"})", true, u"a\uFFFDb\uFFFDc"},
        {R"({"title_id":4660,"name":")" + longest + R"("})", true, std::u16string(longest.begin(), longest.end())},
        {R"({"title_id":4660,"name":")" + tooLong + R"("})", false, u""},
        {R"({"title_id":4661,"name":"Another"})", false, u""},
        {R"({"title_id":4660,"name":""})", false, u""},
        {R"({"title_id":4660,"name":7})", false, u""},
        {R"({"name":"No id"})", false, u""},
        {R"(["title_id",4660])", false, u""},
        {"not json", false, u""},
        // Broken UTF-8 is no JSON.
        {"{\"title_id\":4660,\"name\":\"\xC3\"}", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        std::u16string name = u"kept";
        std::string why;
        EXPECT_EQ(HttpSocialReader::ReadTitleName(c.body, 4660, name, why), c.ok);
        EXPECT_EQ(name, c.ok ? c.name : u"kept");
        EXPECT_EQ(why.empty(), c.ok);
    }
}
