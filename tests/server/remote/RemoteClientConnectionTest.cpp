// The host's side of one joined console: the keyframes throttled by server
// time with the power moves latched in between, the time-out around a track
// load, and the path of each notification.
#include "core/time/FcFrameClock.h"
#include "server/remote/qcRemoteClientConnection.h"
#include "server/remote/qsCompactKeyframe.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/server/remote/FakeNetworkDevices.h"

#include <gtest/gtest.h>

namespace {

using M = qsConnectionMessage;

// Each test drives one connection, attached as console 3 to a fake host device, and then checks
// what it sent in the log of the shared FakeNetwork, where a message stands with its id, bytes,
// target console and delivery flags.
class RemoteClientConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNetwork::Instance().Reset();
        // The frame clock is global and the bandwidth test overwrites it, so its value is kept
        // here and put back in TearDown.
        m_frameSeconds = FcFrameClock::Global().application_frame_seconds;
        m_host = CreateNetworkDeviceServer(kFakeDeviceModule);
        ASSERT_NE(m_host, nullptr);
        m_connection = qcRemoteClientConnection::Create();
        ASSERT_NE(m_connection, nullptr);
        m_connection->Attach(3, m_host);
    }
    void TearDown() override
    {
        // The connection goes before the device it was attached to, so it is never left holding a
        // destroyed one.
        m_connection->Destroy();
        DestroyDevice(m_host, kFakeDeviceModule);
        FakeNetwork::Instance().Reset();
        FcFrameClock::Global().application_frame_seconds = m_frameSeconds;
    }

    static qsServerKeyframe Keyframe(float time, u8 blades = 8)
    {
        qsServerKeyframe keyframe;
        keyframe.blade_count = blades;
        keyframe.server_time = time;
        return keyframe;
    }
    // The keyframes sent so far, as the console reads them.
    std::vector<M> SentKeyframes() const
    {
        std::vector<M> out;
        for (const FakeNetwork::sSent& s : FakeNetwork::Instance().sent) {
            if (s.id != static_cast<u8>(qeClientMessage::UpdateKeyframe)) {
                continue;
            }
            // These are EXPECT checks because a fatal gtest ASSERT returns without a value and
            // does not compile in a function that returns one.
            EXPECT_EQ(s.client, 3u);
            EXPECT_FALSE(s.reliable_send);
            EXPECT_FALSE(s.reliable);
            // The first byte is the message id, which s.id already holds, so the reader starts one
            // byte in.
            fcNetworkMessageReader reader(s.bytes.data() + 1, static_cast<u32>(s.bytes.size() - 1));
            M m;
            EXPECT_EQ(m.Read(M::kToClient, s.id, reader), M::kRead);
            out.push_back(m);
        }
        return out;
    }

    FiNetworkDeviceServer* m_host = nullptr;
    qcRemoteClientConnection* m_connection = nullptr;
    float m_frameSeconds = 0.0f;
};

}  // namespace

TEST_F(RemoteClientConnectionTest, StartsInTheFrontEndWithItsFields)
{
    EXPECT_EQ(m_connection->state, qiClientConnection::kStateFrontEnd);
    EXPECT_FLOAT_EQ(m_connection->throttle_rate, 0.01f);
    EXPECT_FLOAT_EQ(m_connection->mean_bandwidth, 0.0f);
    EXPECT_EQ(qcRemoteClientConnection::GetStaticClass()->GetParent(), qiClientConnection::GetStaticClass());
}

TEST_F(RemoteClientConnectionTest, KeyframesAreThrottledByServerTime)
{
    struct Step {
        float time;
        bool sent;
    };
    // A keyframe goes out once 0.01 s of server time has passed since the last one sent: 0.015 is
    // only 0.005 after 0.01 and is skipped, 0.02 goes. The closing 0.0 lies before 60.0 and is
    // sent as well, so a server clock that starts over does not silence the console.
    const Step steps[] = {
        {0.0f, false}, {0.004f, false}, {0.009f, false}, {0.01f, true},  {0.015f, false},
        {0.02f, true}, {0.02f, false},  {60.0f, true},   {60.005f, false}, {0.0f, true},
    };
    size_t expected = 0;
    for (const Step& step : steps) {
        m_connection->UpdateKeyframe(Keyframe(step.time));
        expected += step.sent ? 1 : 0;
        // The count is checked after the skipped steps too, so an extra send is pinned to its own
        // time.
        EXPECT_EQ(SentKeyframes().size(), expected) << "at " << step.time;
        if (step.sent) {
            EXPECT_FLOAT_EQ(SentKeyframes().back().compact.server_time, step.time);
            EXPECT_FLOAT_EQ(m_connection->GetLastSentTime(), step.time);
        }
    }
}

TEST_F(RemoteClientConnectionTest, APowerMoveOfASkippedTickGoesWithTheNextKeyframe)
{
    // At 0.005 the throttle step is not reached: the keyframe is skipped and its power move has to
    // survive in the latch.
    qsServerKeyframe first = Keyframe(0.005f, 3);
    first.blades[2].power_move = 3;
    // Beyond the blade count: not a blade of this race.
    first.blades[5].power_move = 2;
    m_connection->UpdateKeyframe(first);
    EXPECT_TRUE(SentKeyframes().empty());
    EXPECT_EQ(m_connection->GetLatchedPowerMove(2), 3u);
    EXPECT_EQ(m_connection->GetLatchedPowerMove(5), 0u);

    // This keyframe sets no power move, so the 3 found at blade 2 below can only come from the
    // latch.
    m_connection->UpdateKeyframe(Keyframe(0.01f, 3));
    std::vector<M> sent = SentKeyframes();
    ASSERT_EQ(sent.size(), 1u);
    qsServerKeyframe expanded;
    ExpandCompactKeyframe(expanded, sent[0].compact);
    // The compact form expands to 8 blades even though the source keyframe had 3.
    EXPECT_EQ(expanded.blade_count, 8);
    EXPECT_EQ(expanded.blades[2].power_move, 3u);
    EXPECT_EQ(expanded.blades[5].power_move, 0u);
    EXPECT_EQ(m_connection->GetLatchedPowerMove(2), 0u);

    // A second send shows that the latched move goes out once and is not repeated.
    m_connection->UpdateKeyframe(Keyframe(0.02f, 3));
    sent = SentKeyframes();
    ASSERT_EQ(sent.size(), 2u);
    ExpandCompactKeyframe(expanded, sent[1].compact);
    EXPECT_EQ(expanded.blades[2].power_move, 0u);
}

TEST_F(RemoteClientConnectionTest, TheBandwidthFigureNeedsFiveKeyframesAndAFrameTime)
{
    FcFrameClock::Global().application_frame_seconds = 0.01f;
    // Steps of 0.02 s pass the throttle, so all five are sent, yet the figure stays 0 up to and
    // including the fifth. The sixth call works it out: 5 * 349 = 1745 bytes over 5 * 0.01 = 0.05
    // s gives 34900 bytes per second.
    for (int i = 1; i <= 5; ++i) {
        m_connection->UpdateKeyframe(Keyframe(0.02f * static_cast<float>(i)));
        EXPECT_FLOAT_EQ(m_connection->mean_bandwidth, 0.0f);
    }
    m_connection->UpdateKeyframe(Keyframe(0.5f));
    // Five keyframes of 349 bytes, each over 10 ms.
    EXPECT_NEAR(m_connection->mean_bandwidth, 34900.0f, 1.0f);
    // A frame time of 0 yields a figure of 0 rather than a division by zero.
    FcFrameClock::Global().application_frame_seconds = 0.0f;
    m_connection->UpdateKeyframe(Keyframe(0.6f));
    EXPECT_FLOAT_EQ(m_connection->mean_bandwidth, 0.0f);
}

TEST_F(RemoteClientConnectionTest, TheLoadGoesOutWithTheLongTimeOutAndTheStartBringsItBack)
{
    m_host->SetTimeoutExtra(2000);
    m_connection->LoadTrack("oval", 3);
    m_connection->StartRace();
    const auto& sent = FakeNetwork::Instance().sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, static_cast<u8>(qeClientMessage::LoadTrack));
    // The log keeps the time-out as it stood at the send, so 10000 here means that it was raised
    // before the message left and not after it.
    EXPECT_EQ(sent[0].timeout_extra, 10000u);
    EXPECT_EQ(sent[1].id, static_cast<u8>(qeClientMessage::StartRace));
    EXPECT_EQ(m_host->GetTimeoutExtra(), 2000u);
    // A longer time-out that is there already stays.
    m_host->SetTimeoutExtra(15000);
    m_connection->LoadTrack("oval", 3);
    EXPECT_EQ(m_host->GetTimeoutExtra(), 15000u);
}

TEST_F(RemoteClientConnectionTest, EachNotificationTakesItsPath)
{
    m_connection->UpdateCountdown(0.0f);
    m_connection->UpdateCountdown(0.2f);
    m_connection->SetPaused(true, 2);
    m_connection->PlayerRemoved(3, 12.5f);
    m_connection->PlaceOnGrid(1, FcVector(), FcQuaternion(), 0, false);
    m_connection->SetLapData(1, sLapData());
    const auto& sent = FakeNetwork::Instance().sent;
    ASSERT_EQ(sent.size(), 5u);
    struct Expected {
        bool reliable_send;
        bool reliable;
    };
    // Six calls leave five messages: of PlaceOnGrid and SetLapData just one sends anything here.
    // The countdown changes its path with its progress: the one at 0 is flagged reliable, the one
    // at 0.2 is not.
    const Expected expected[] = {{false, true}, {false, false}, {false, true}, {true, true}, {false, false}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].client, 3u);
        EXPECT_EQ(sent[i].reliable_send, expected[i].reliable_send) << i;
        EXPECT_EQ(sent[i].reliable, expected[i].reliable) << i;
    }
    // After the id byte comes the player, then the flag, the reverse of the argument order.
    EXPECT_EQ(sent[2].bytes, (std::vector<u8>{0x19, 0x02, 0x01}));
    // The time goes before the player: 12.5f is 0x41480000, written low byte first, followed by
    // player 3.
    EXPECT_EQ(sent[3].bytes, (std::vector<u8>{0x0E, 0x00, 0x00, 0x48, 0x41, 0x03}));
}
