#pragma once

#include "client/session/qsRaceResult.h"
#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class qcGUI;
class qiScreen;
struct qsLocalPlayer;
struct qsRaceSettings;

// What the race set-up screens ask of the game beyond the GUI: the client
// session (a local player's character and gears, starting the event), the
// local race server (lobby track, AI skill) and the switch from the front
// end's resources to the race's. The game's link goes through the client
// application the screens were installed with; tests put one of their own
// in its place.
class qcRaceSetupLink {
public:
    static constexpr u8 kNoPlayer = 255;
    // The characters and the server's lobby tracks (28: the lap count only).
    static constexpr u32 kCharacters = 12;
    static constexpr u32 kLobbyLapsOnly = 28;

    virtual ~qcRaceSetupLink() = default;

    // The link in force: the one set, else the game's.
    static qcRaceSetupLink& Get();
    // Null puts the game's back.
    static void Set(qcRaceSetupLink* link);

    // The player index of the record's client player; kNoPlayer without one.
    virtual u8 PlayerOf(const qsLocalPlayer* record) const;
    // Nothing for kNoPlayer or a character past 11: neither reaches the
    // client.
    virtual void SetCharacter(u8 player, u32 character);
    virtual void SetAutoGears(u8 player, bool autoGears);
    virtual bool HasRaceServer() const;
    virtual void SetLobbyTrack(u32 track, u32 value);
    virtual void SetAISkill(float skill);
    // Leaves the front end for the race: music, sounds and the GUI's film
    // stop, the race resources come in, and the client starts the event.
    // False when the event did not start (its track cannot be loaded): the
    // front end is back as it was.
    virtual bool StartRace(qcGUI& gui, const qsRaceSettings& settings);
    // The client's result of the last race for a player index (empty past
    // the table or without a client).
    virtual qsRaceResult PlayerResult(u32 player) const;

    // The notice of a race whose track could not be loaded, naming the
    // track, opened on the screen that tried (dialog state 4).
    static void ShowNotStartedNotice(qiScreen& screen, const FcString& track);
    // The notice of a championship event that holds no race (its
    // definition lists no track), naming the event by its name's text key.
    static void ShowNoRaceNotice(qiScreen& screen, const FcString& eventName);
    static constexpr int kDialogNotice = 4;
};
