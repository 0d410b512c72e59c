#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::online {

// The names of other games, by title and language, as the service gave them.
// The library's title-name call answers at once while the service answers
// later, so the http backend asks ahead (when a friend list shows a friend in
// another game) and answers the call from here. A title the service does not
// know is asked again after a while, a failed request sooner.
class TitleNames {
public:
    enum class eState { kAsk, kAsking, kKnown, kUnknown };

    // What is known of the title's name at tick nowMs (the name when known);
    // kAsk when nobody asked yet or the last answer has gone stale.
    eState Find(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs, std::u16string* name) const;
    void Asking(std::uint32_t titleId, std::uint32_t language);
    void Known(std::uint32_t titleId, std::uint32_t language, std::u16string name);
    // The service has no name for the title.
    void Unknown(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs);
    // The request failed (no service, a refused token, a bad answer): asked
    // again sooner than an unknown title; a name known before stays.
    void Failed(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs);
    void Clear() { m_entries.clear(); }
    std::size_t Size() const { return m_entries.size(); }

    // The service's code of a console language ("" for one it has no code
    // for: the service then gives the title's name for every language).
    static const char* LanguageCode(std::uint32_t language);

    static constexpr std::uint32_t kUnknownAgainMs = 60000;
    static constexpr std::uint32_t kFailedAgainMs = 5000;
    // Friends of four ports play at most 400 games; beyond this the oldest
    // entry goes.
    static constexpr std::size_t kMaxEntries = 256;

private:
    struct sEntry {
        std::uint32_t title_id = 0;
        std::uint32_t language = 0;
        eState state = eState::kAsk;
        std::u16string name;
        std::uint32_t again_ms = 0;
    };
    // The entry's index; the count when there is none.
    std::size_t IndexOf(std::uint32_t titleId, std::uint32_t language) const;
    sEntry& Entry(std::uint32_t titleId, std::uint32_t language);

    std::vector<sEntry> m_entries;
};

} // namespace platform::online
