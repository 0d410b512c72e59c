/*
 * Keeps a bounded list of title names, one entry for each pair of title and language, and tells
 * the caller when to ask the service. Find only reads; on kAsk the caller marks the pair with
 * Asking and later reports the outcome through Known, Unknown or Failed, which set the state that
 * the next Find sees.
 */
#include "platform/online/TitleNames.h"

#include "platform/kernel/Language.h"

namespace platform::online {

TitleNames::eState TitleNames::Find(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs,
                                    std::u16string* name) const
{
    const std::size_t at = IndexOf(titleId, language);
    if (at == m_entries.size()) {
        return eState::kAsk;
    }
    const sEntry* it = &m_entries[at];
    if (it->state == eState::kKnown && name != nullptr) {
        *name = it->name;
    }
    // No name yet: asked again once the wait is over.
    if (it->state == eState::kUnknown && static_cast<std::int32_t>(nowMs - it->again_ms) >= 0) {
        // The test subtracts ticks instead of comparing them, so it survives the counter's wrap:
        // with again_ms 0xFFFFFFF0 and nowMs 10 the difference is 26, and the wait is over.
        return eState::kAsk;
    }
    return it->state;
}

std::size_t TitleNames::IndexOf(std::uint32_t titleId, std::uint32_t language) const
{
    std::size_t at = 0;
    while (at < m_entries.size() && (m_entries[at].title_id != titleId || m_entries[at].language != language)) {
        ++at;
    }
    return at;
}

// The reference holds only until the next call, since adding or erasing moves entries in the
// vector.
TitleNames::sEntry& TitleNames::Entry(std::uint32_t titleId, std::uint32_t language)
{
    const std::size_t at = IndexOf(titleId, language);
    if (at < m_entries.size()) {
        return m_entries[at];
    }
    // The front entry is the one added first; updating an entry does not move it back.
    if (m_entries.size() >= kMaxEntries) {
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(sEntry{titleId, language, eState::kAsk, std::u16string(), 0});
    return m_entries.back();
}

void TitleNames::Asking(std::uint32_t titleId, std::uint32_t language)
{
    sEntry& entry = Entry(titleId, language);
    entry.state = eState::kAsking;
}

void TitleNames::Known(std::uint32_t titleId, std::uint32_t language, std::u16string name)
{
    sEntry& entry = Entry(titleId, language);
    entry.state = eState::kKnown;
    entry.name = std::move(name);
}

void TitleNames::Unknown(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs)
{
    sEntry& entry = Entry(titleId, language);
    entry.state = eState::kUnknown;
    entry.name.clear();
    entry.again_ms = nowMs + kUnknownAgainMs;
}

void TitleNames::Failed(std::uint32_t titleId, std::uint32_t language, std::uint32_t nowMs)
{
    sEntry& entry = Entry(titleId, language);
    // A name known before stays: the service only failed to say it again.
    if (entry.state == eState::kKnown) {
        return;
    }
    entry.state = eState::kUnknown;
    // A failure at tick 1000 is asked again from tick 6000, an unknown title only from 61000.
    entry.again_ms = nowMs + kFailedAgainMs;
}

const char* TitleNames::LanguageCode(std::uint32_t language)
{
    switch (language) {
    case LanguageEnglish:
        return "en";
    case LanguageGerman:
        return "de";
    case LanguageFrench:
        return "fr";
    case LanguageSpanish:
        return "es";
    case LanguageItalian:
        return "it";
    default:
        return "";
    }
}

} // namespace platform::online
