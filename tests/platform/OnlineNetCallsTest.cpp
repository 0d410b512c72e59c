/*
 * Exercises two fixed-size tables keyed by eight-byte ids. The session key table is one shared
 * instance, so its test fills it from whatever count it finds and then takes its own keys out
 * again. The listener table is a local object, and there the flags passed for an id decide the
 * state reported for it. Both tests build their ids from plain numbers through one helper.
 */
#include "platform/net/ProbeListeners.h"
#include "platform/net/SessionKeys.h"
#include "platform/online/OnlineLibrary.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ProbeListeners;
using platform::SessionKeys;

namespace {

// Spreads the low 24 bits of n over bytes 4 to 6, so 100 gives C7 5A 00 00 00 00 64 01.
std::vector<std::uint8_t> KeyId(std::uint32_t n)
{
    return {0xC7, 0x5A, 0, 0, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n), 0x01};
}

} // namespace

// The key table holds 64 keys: one more answers 10102, as the session host
// expects, and a registered id with another key is refused.
TEST(OnlineNetCalls, KeyTableAnswersFullAt64)
{
    SessionKeys& keys = SessionKeys::Instance();
    const std::size_t before = keys.GetCount();
    std::uint8_t key[SessionKeys::kKeyBytes] = {1};
    std::uint32_t made = 0;
    for (; keys.GetCount() < SessionKeys::kCapacity; ++made) {
        ASSERT_EQ(keys.RegisterKey(KeyId(made).data(), key), SessionKeys::kRegistered);
    }
    // made is now the first number without a key, so this id is new.
    EXPECT_EQ(keys.RegisterKey(KeyId(made).data(), key), SessionKeys::kTableFull);
    EXPECT_EQ(SessionKeys::kTableFull, platform::online::kKeyTableFull);
    // The same id and key count once more; another key is refused.
    EXPECT_EQ(keys.RegisterKey(KeyId(0).data(), key), SessionKeys::kRegistered);
    std::uint8_t other[SessionKeys::kKeyBytes] = {2};
    EXPECT_EQ(keys.RegisterKey(KeyId(0).data(), other), SessionKeys::kOtherKey);
    // Id 0 was registered twice, so it needs this removal besides the one in the loop.
    keys.Unregister(KeyId(0).data());
    for (std::uint32_t i = 0; i < made; ++i) {
        keys.Unregister(KeyId(i).data());
    }
    EXPECT_EQ(keys.GetCount(), before);
}

TEST(OnlineNetCalls, ProbeListeningStates)
{
    ProbeListeners listeners;
    const std::vector<std::uint8_t> id = KeyId(7);
    EXPECT_EQ(listeners.GetState(id.data()), ProbeListeners::eState::kNone);
    EXPECT_EQ(listeners.Listen(id.data(), 13), 0);
    EXPECT_EQ(listeners.GetState(id.data()), ProbeListeners::eState::kAnswering);
    EXPECT_EQ(listeners.Listen(id.data(), 10), 0);
    EXPECT_EQ(listeners.GetState(id.data()), ProbeListeners::eState::kEnded);
    EXPECT_EQ(listeners.Listen(id.data(), 16), 0);
    EXPECT_EQ(listeners.GetState(id.data()), ProbeListeners::eState::kNone);
    EXPECT_EQ(listeners.Listen(id.data(), 16), 0);
    EXPECT_EQ(listeners.Listen(id.data(), 12), ProbeListeners::kBadFlags);
    // The flag value 16 dropped id 7 above, so the table is empty here and takes kCapacity new
    // ids.
    for (std::uint32_t i = 0; i < ProbeListeners::kCapacity; ++i) {
        ASSERT_EQ(listeners.Listen(KeyId(100 + i).data(), 13), 0);
    }
    EXPECT_EQ(listeners.Listen(id.data(), 13), ProbeListeners::kTableFull);
    EXPECT_EQ(listeners.GetCount(), ProbeListeners::kCapacity);
}
