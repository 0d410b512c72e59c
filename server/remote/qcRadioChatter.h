#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "server/race/qsPlayerInfo.h"

#include <functional>

class FiFixedSound;
class qiRadioChatterClient;
class qiRadioSpeaker;

// The pilots' radio during a race: a pilot who hits the track, collides
// with another blade or makes a gesture says a short line from the sound
// bank "audio/radio", and after a collision between two blades the other
// pilot may answer once the first line ends. One line at a time: a request
// while a line plays is dropped. The client session makes it when it loads
// a track and deletes it when the race is unloaded; the blade proxies
// raise the events, the client's update calls Continue once a frame.
class qcRadioChatter {
public:
    enum eTaunt : u32 {
        kLaugh = 0,
        kOuch = 1,
        kSwear = 2,
        kImSoCool = 3,
        kImSoRubbish = 4,
        kYouSoRubbish = 5,
        kYouAnnoyMe = 6,
        kNoTaunt = 7,
    };
    static constexpr u32 kTauntCount = 7;
    static constexpr u32 kEventCount = 11;
    static constexpr u32 kNoCharacter = kCharacterCount;
    // A sound id that names nothing (a cue the bank lacks).
    static constexpr u32 kNoCue = 0xFFFFFFFFu;
    static constexpr const char* kBankName = "audio/radio";

    // The events: 0-2 the blade hits the track (light, medium, hard), 3-5
    // two blades collide (light, medium, hard), 6 in place of 3-5 when the
    // first speaker's blade has power move 2, 7 not raised, 8-10 gestures.
    struct sEventRow {
        u32 first[3];
        u32 reply[3];
    };
    static const sEventRow kEventTable[kEventCount];
    static const char* const kTauntSuffix[kTauntCount];

    // A line: who says what (taunt kNoTaunt: nobody speaks).
    struct sLine {
        u32 taunt = kNoTaunt;
        u32 character = kNoCharacter;
        const qiRadioSpeaker* speaker = nullptr;
        bool local = false;
    };

    // Loads the bank and looks up every cue, calling progress once after
    // each character's and taunt's pair (84 calls), so that the window,
    // clocks and network keep running while the track loads. Without a
    // sound device nothing is loaded and no cue is found.
    qcRadioChatter(qiRadioChatterClient* client, const std::function<void()>& progress);
    ~qcRadioChatter();
    qcRadioChatter(const qcRadioChatter&) = delete;
    qcRadioChatter& operator=(const qcRadioChatter&) = delete;

    // Stops the line and unloads the bank.
    void Unload();
    // Asks for a line about the player's blade.
    void Request(u32 event, u32 player);
    // Once a frame: when the line has ended, the queued answer starts.
    void Continue();

    // The line being said; its taunt is kNoTaunt when nobody speaks.
    const sLine& GetCurrentLine() const { return m_current; }
    const sLine& GetQueuedLine() const { return m_queued; }
    u32 GetQueuedCue() const { return m_queuedCue; }
    bool IsSpeaking() const { return m_sound != nullptr; }
    const FiFixedSound* GetCurrentSound() const { return m_sound; }

    // The cue names: "player_" + pilot + suffix for a pilot of this
    // console, pilot + suffix for the others.
    static FcString CueName(u32 character, u32 taunt, bool player);
    // The sound of a line (kNoCue when the bank lacks it, or for a
    // character or taunt outside the tables).
    static u32 GetCue(u32 character, u32 taunt, bool player);

private:
    // The lines of the request; false when none was chosen.
    bool Choose(u32 event, u32 player, sLine& first, sLine& second) const;
    bool ChooseCollision(u32 event, u32 player, sLine& first, sLine& second) const;
    // The line of a player place, with its taunt.
    bool LineOfPlayer(u32 player, u32 taunt, sLine& line) const;
    void Play(const sLine& first, const sLine& second);
    // Makes and starts the sound of the cue; null without a device or cue.
    FiFixedSound* StartCue(u32 cue) const;

    FiFixedSound* m_sound = nullptr;
    u32 m_queuedCue = kNoCue;
    qiRadioChatterClient* m_client;
    sLine m_current;
    sLine m_queued;
};
