/*
 * Keeps one recorded race, turns it into bytes and back, and steers its playback. A recording from
 * a file or a save passes CheckLoaded before the caller receives it. PrepareLoadedPlayback, which
 * PrepareLastRacePlayback also ends in, makes the recording its ring's listener, so frames read
 * from the ring arrive in OnReplayFrame and go on to the connection. The direction is held twice,
 * in m_forward and in the ring, and the two must change together.
 */
#include "client/replay/qcRaceReplay.h"

#include "core/archive/FiArchive.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/string/FcUnicodeString.h"
#include "server/race/qiClientConnection.h"
#include "services/storage/FiStorageDevice.h"
#include "services/storage/fcStorageDeviceXbox.h"
#include "server/race/qiPlayer.h"

#include <string>

// The playback speeds, direction, connection and ownership flag are not registered, so they are no
// part of the stored form.
FC_DEFINE_CLASS(qcRaceReplay, FiObject, GetGameModule)
{
    FC_FIELD(players);
    FC_FIELD(initial_positions);
    FC_FIELD(track_name);
    FC_FIELD(lap_count);
    FC_FIELD(data);
    FC_FIELD(elimination_times);
}

FiOutputArchive& Write(FiOutputArchive& archive, const qsReplayFrameRing& ring)
{
    ring.Write(archive);
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsReplayFrameRing& ring)
{
    ring.Read(archive);
    return archive;
}

namespace {

// Emptying the array first makes the Add calls fill it from slot 0. The result is eight entries of
// kNotEliminated, so any player slot is a valid index.
void ResetEliminationTimes(FcPOD32Array<float>& times)
{
    times.count = 0;
    times.SetCapacity(qcRaceReplay::kPlayerSlots);
    for (u32 i = 0; i < qcRaceReplay::kPlayerSlots; ++i) {
        times.Add(qcRaceReplay::kNotEliminated);
    }
}

}  // namespace

qcRaceReplay::qcRaceReplay()
{
    ResetEliminationTimes(elimination_times);
}

// The player pointers in the copy are the original's, so they dangle once the original is
// destroyed. MakeSaveCopy gives a copy that may live longer.
qcRaceReplay::qcRaceReplay(const qcRaceReplay& other)
    : FiObject(other),
      qiReplayFrameListener(other),
      players(other.players),
      initial_positions(other.initial_positions),
      track_name(other.track_name),
      lap_count(other.lap_count),
      data(other.data),
      elimination_times(other.elimination_times),
      playback_speed(other.playback_speed),
      previous_playback_speed(other.previous_playback_speed),
      m_connection(other.m_connection),
      m_forward(other.m_forward),
      m_ownsPlayers(false)
{
}

qcRaceReplay::~qcRaceReplay()
{
    if (m_ownsPlayers) {
        for (qiPlayer* player : players) {
            // A loaded recording refused for a missing player is destroyed with the null entry
            // still in its list.
            if (player != nullptr) {
                player->Destroy();
            }
        }
    }
}

bool qcRaceReplay::CheckLoaded(FcString& reason)
{
    // Indexed by pid, so the range test in the loop must come before the lookup. With pids 0, 3, 3
    // the third player finds slot 3 taken and the recording is refused.
    bool taken[kPlayerSlots] = {};
    for (qiPlayer* player : players) {
        if (player == nullptr) {
            reason = "a recorded player is missing";
            return false;
        }
        // The index picks the player's slot in the session.
        if (player->pid >= kPlayerSlots) {
            reason = "a recorded player index is beyond the eight player slots";
            return false;
        }
        // Two players in one slot: the second would be lost, or replace the
        // first under the playback.
        if (taken[player->pid]) {
            reason = "a recorded player index appears twice";
            return false;
        }
        taken[player->pid] = true;
    }
    if (players.count > kPlayerSlots) {
        reason = "more recorded players than player slots";
        return false;
    }
    // One time per player slot, whatever the file held.
    FcPOD32Array<float> times;
    ResetEliminationTimes(times);
    // A file with three times keeps them and gets kNotEliminated for the other five slots; from a
    // file with ten, the last two are dropped. The list is built aside because the member is still
    // being read.
    for (u32 i = 0; i < elimination_times.count && i < kPlayerSlots; ++i) {
        times[i] = elimination_times[i];
    }
    elimination_times = times;
    return true;
}

// Reached from inside the ring's reads, so the jumps and reversals below update the session merely
// by reading. Without a connection the frame goes no further.
void qcRaceReplay::OnReplayFrame(const qsServerKeyframe& frame)
{
    if (m_connection != nullptr) {
        m_connection->UpdateKeyframe(frame);
    }
}

void qcRaceReplay::ReverseDirection(void (*reverseClock)(void*), void* context)
{
    m_forward = m_forward ? 0 : 1;
    // Both flags turn before the reads, so the frames delivered below already run the new way.
    data.SetForward(m_forward != 0);
    qsServerKeyframe frame;
    for (u32 i = 0; i < 5; ++i) {
        // The session gets its frames through the listener, so the local frame is only there
        // because ReadNext needs somewhere to write. A failed read ends the loop with fewer than
        // five frames.
        const bool more = m_forward ? data.ReadNext(frame, nullptr, true) : data.ReadPrevious(nullptr, true);
        if (!more) {
            break;
        }
    }
    // RequestPlaybackSpeed and the jumps pass no callback, so on those paths mirroring the clock
    // is left to their caller.
    if (reverseClock != nullptr) {
        reverseClock(context);
    }
}

// The recording is first written to a file in memory. If that fails, bytes keeps its old content;
// if the room for the copy cannot be had, bytes is left empty.
bool qcRaceReplay::Save(FcArray<u8>& bytes)
{
    FcMemoryOutputFile file;
    if (!WriteBinaryObject(&file, this, GetStaticClass())) {
        return false;
    }
    bytes.count = 0;
    if (!bytes.SetCapacity(file.GetSize())) {
        return false;
    }
    for (u32 i = 0; i < file.GetSize(); ++i) {
        bytes.Add(file.GetData()[i]);
    }
    return true;
}

qcRaceReplay* qcRaceReplay::Load(const u8* bytes, u32 size, const char* fileName, FcString& reason)
{
    const std::string name = fileName != nullptr ? fileName : "replay";
    FcMemoryInputFile file(bytes, size);
    FsObjectLoadReport report;
    FiObject* object = ReadBinaryObject(&file, GetStaticClass(), report);
    qcRaceReplay* replay = object != nullptr ? CastObject<qcRaceReplay>(object) : nullptr;
    std::string why;
    // An empty why means success all the way down. The reader's own message is preferred, and the
    // general wording stands in when it gave none.
    if (object == nullptr) {
        why = report.message.GetLength() != 0 ? report.message.GetChars() : "not a recording";
    } else if (replay == nullptr) {
        why = "the file's top object is not a recording";
    } else {
        FcString check;
        if (!replay->CheckLoaded(check)) {
            why = check.GetChars();
        }
    }
    if (why.empty()) {
        return replay;
    }
    // Destroyed through the base pointer, because replay is null when the top object is of another
    // class.
    if (object != nullptr) {
        object->Destroy();
    }
    reason = FcString((name + ": " + why).c_str());
    return nullptr;
}

// The start is tested first, so when the earliest and latest times are equal, that very time
// counts as the start. With frames from 2.0 to 60.0, time 2.0 gives 0, 60.0 gives 1 and 30.0 gives
// 2.
u32 qcRaceReplay::GetPlaybackPosition(float playbackTime) const
{
    if (playbackTime <= data.GetEarliestTime()) {
        return 0;
    }
    return playbackTime >= data.GetLatestTime() ? 1 : 2;
}

bool qcRaceReplay::GetControlAvailability(u32 control, float playbackTime, bool manualCameras, u32* position) const
{
    const u32 where = GetPlaybackPosition(playbackTime);
    if (position != nullptr) {
        *position = where;
    }
    // At the start controls 0 and 1 are closed, at the end 2 to 7 are. In between, 6 and 7 still
    // depend on manual cameras. Numbers above 9 are refused, though position has been filled in by
    // then.
    switch (control) {
    case 0:
    case 1:
        return where != 0;
    case 2:
    case 3:
    case 4:
    case 5:
        return where != 1;
    case 6:
    case 7:
        return where != 1 && manualCameras;
    case 8:
    case 9:
        return true;
    default:
        return false;
    }
}

qcRaceReplay::SoundChange qcRaceReplay::RequestPlaybackSpeed(float newSpeed)
{
    // The stored speed has no sign, so the direction supplies it for the comparison. When paused
    // backwards this is -0.0, which equals 0.0, so a second pause request changes nothing.
    const float oldSpeed = m_forward ? playback_speed : -playback_speed;
    if (newSpeed == oldSpeed) {
        return kSoundUnchanged;
    }
    // Playing at 1 and asked for -4, the recording reverses, the speed becomes 4 and the sound is
    // muted. Asked for 1 again, it reverses back and the sound returns. A request of 0 matches
    // neither test, so a pause keeps the direction.
    if ((newSpeed < 0.0f && m_forward) || (newSpeed > 0.0f && !m_forward)) {
        ReverseDirection();
    }
    playback_speed = newSpeed < 0.0f ? -newSpeed : newSpeed;
    return playback_speed == 1.0f ? kSoundRestore : kSoundMute;
}

namespace {

// Goes by the ring's own direction, so the ring must be turned and its cursor placed beforehand.
// Near the end of the frames it reads fewer than four.
void ReadFour(qsReplayFrameRing& ring)
{
    qsServerKeyframe frame;
    for (u32 i = 0; i < 4; ++i) {
        const bool more = ring.IsForward() ? ring.ReadNext(frame, nullptr, true) : ring.ReadPrevious(nullptr, true);
        if (!more) {
            break;
        }
    }
}

}  // namespace

void qcRaceReplay::JumpToStart()
{
    // Turning comes first because ReverseDirection itself reads up to five frames and moves the
    // cursor; the index set below then overrides that.
    if (!m_forward) {
        ReverseDirection();
    }
    data.SetReadIndex(data.GetIndexBeforeEarliest());
    data.UpdateReadState();
    ReadFour(data);
}

void qcRaceReplay::JumpToEnd()
{
    // Turned backwards, so that the reads run from the latest frame into the recording instead of
    // off its end.
    if (m_forward) {
        ReverseDirection();
    }
    data.SetReadIndex(data.GetLatestIndex());
    data.UpdateReadState();
    ReadFour(data);
}

void qcRaceReplay::PrepareLoadedPlayback()
{
    // A full ring has wrapped, so its earliest frame can lie anywhere: with the earliest at 12 the
    // cursor goes to 11. A ring that is not full starts from 0.
    data.SetReadIndex(data.IsFull() ? data.GetEarliestIndex() - 1 : 0);
    data.SetReadState(qsReplayFrameRing::kAtStart);
    data.SetForward(true);
    // The direction is assigned outright, as ReverseDirection would read frames and send them to
    // the session before playback has begun.
    m_forward = 1;
    data.SetListener(this);
}

bool qcRaceReplay::PrepareLastRacePlayback(const qsReplayPlayerPlace* places)
{
    if (data.GetStoredCount() == 0) {
        return false;
    }
    qsServerKeyframe last = data.GetLastFrame();
    // A last frame at 92.4 s is added once more at 93.4 s. Each successful call appends such a
    // frame, so repeating the call lengthens the recording again.
    last.server_time += 1.0f;
    qsReplayPlayerPlace standIn[kPlayerSlots];
    // With three blades in the last frame, places 0 to 2 are marked present and the rest absent.
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        standIn[i].present = i < last.blade_count;
    }
    data.Add(last, places != nullptr ? places : standIn, true);
    PrepareLoadedPlayback();
    return true;
}

u32 qcRaceReplay::NextFollowedPlayer(u32 current, u32 racingPlayers, const bool* followable)
{
    if (racingPlayers == 0 || followable == nullptr) {
        return current;
    }
    u32 index = current;
    // The search takes at most one full circle and tests current last. With four players and
    // current 3, it tries 0, then 1, and so on. followable must hold racingPlayers entries.
    for (u32 step = 0; step < racingPlayers; ++step) {
        index = index + 1 >= racingPlayers ? 0 : index + 1;
        if (followable[index]) {
            return index;
        }
    }
    return current;
}

qcRaceReplay* qcRaceReplay::LoadFromStorage(FiStorageDevice* device, const FcUnicodeString& name,
                                            void (*pump)(void*), void* context, u32 maxPolls, FcString& reason)
{
    // The save's name for messages, in 8-bit characters.
    std::string shown;
    // Characters outside printable ASCII become question marks, and a long name is cut at 1024
    // characters.
    for (u32 i = 0; i < name.GetLength() && i < 1024; ++i) {
        const auto c = name.GetChars()[i];
        shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    shown = "save \"" + shown + "\" (replay.dat)";
    auto refuse = [&reason, &shown](const std::string& why) {
        reason = FcString((shown + ": " + why).c_str());
        return nullptr;
    };
    if (device == nullptr) {
        return refuse("no save storage device");
    }
    // A name that is not among the saved replays is told as such, not as a
    // save that failed to read.
    auto unreadable = [&]() {
        // The console's device tells a missing save from a damaged one and
        // names the file at fault (save names are matched whatever their case).
        if (const auto* console = CastObject<fcStorageDeviceXbox>(device); console != nullptr) {
            if (console->GetLastLoadFault() == fcStorageDeviceXbox::eLoadFault::kDamaged) {
                return refuse(console->GetLastLoadError());
            }
            if (console->GetLastLoadFault() == fcStorageDeviceXbox::eLoadFault::kAbsent) {
                return refuse("there is no such saved replay");
            }
        }
        // For another kind of device, or when the console noted neither fault, the list of saves
        // decides: a listed name means the read failed, an unlisted one that there is no such
        // save.
        FcList<FcUnicodeString> names;
        device->ListSaves(FiStorageDevice::kUserVolume, FiStorageDevice::kKindReplay, names);
        for (auto* node = names.head; node != nullptr; node = node->Next()) {
            if (node->value == name) {
                return refuse("the save could not be read");
            }
        }
        return refuse("there is no such saved replay");
    };
    FiObject* object = nullptr;
    u32 extraSize = 0;
    if (!device->Load(FiStorageDevice::kUserVolume, name, FiStorageDevice::kKindReplay, object, nullptr, 0,
                      extraSize)) {
        // An object may have been handed over even though the load failed. From here on, every
        // exit without a recording destroys it.
        if (object != nullptr) {
            object->Destroy();
        }
        return unreadable();
    }
    constexpr u32 kBusy = 1;
    constexpr u32 kFailed = 2;
    float progress = 0.0f;
    u32 state = device->GetProgress(progress);
    // With maxPolls 3 the pump runs three times, and a device still busy after that is given up.
    // With 0, a device that is busy at the first look is refused at once.
    for (u32 polls = 0; state == kBusy; ++polls) {
        if (polls >= maxPolls) {
            if (object != nullptr) {
                object->Destroy();
            }
            return refuse("the save device did not finish in time");
        }
        if (pump != nullptr) {
            pump(context);
        }
        state = device->GetProgress(progress);
    }
    // A device that reports no failure can still have delivered nothing, so the pointer is tested
    // as well.
    if (state == kFailed || object == nullptr) {
        if (object != nullptr) {
            object->Destroy();
        }
        return unreadable();
    }
    qcRaceReplay* replay = CastObject<qcRaceReplay>(object);
    if (replay == nullptr) {
        object->Destroy();
        return refuse("the save does not hold a recording");
    }
    FcString check;
    if (!replay->CheckLoaded(check)) {
        replay->Destroy();
        return refuse(check.GetChars());
    }
    return replay;
}

// Goes through Save and Load, so the copy gets players of its own and passes the same checks as a
// file. A recording that CheckLoaded would refuse therefore cannot be copied.
qcRaceReplay* qcRaceReplay::MakeSaveCopy(FcString& reason)
{
    FcArray<u8> bytes;
    if (!Save(bytes)) {
        reason = "the recording could not be written to memory";
        return nullptr;
    }
    return Load(bytes.items, bytes.count, "the recording's copy", reason);
}

qcGUIStorage::qsReplayHeader qcRaceReplay::GetSaveHeader() const
{
    qcGUIStorage::qsReplayHeader header;
    header.kind = qcGUIStorage::kHeaderReplay;
    header.track = track_name;
    // Frames from 12.0 to 95.5 give a span of 83.5. The extra second from PrepareLastRacePlayback
    // counts once it has been added.
    header.span = data.GetLatestTime() - data.GetEarliestTime();
    header.laps = lap_count;
    header.players = players.count;
    return header;
}

bool qcRaceReplay::SaveToFile(qcRaceReplay* recording, const char* fileName)
{
    return recording != nullptr && fileName != nullptr &&
           SaveBinaryObjectFile(fileName, recording, GetStaticClass());
}
