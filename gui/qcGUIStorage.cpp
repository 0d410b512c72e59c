/*
 * Answers the GUI's questions about saves on the user volume and builds the texts that report the
 * results. Nothing is kept between calls: the caller supplies the device, the header stream and
 * the records to fill. A replay save runs from a chosen name, through the header written into the
 * stream, to the device's BeginSave. For profiles the device lists the game saves and the first
 * word of each header decides which names reach the caller.
 */
#include "gui/qcGUIStorage.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcList.h"
#include "core/time/FsFileTime.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"

#include <cstdio>
#include <vector>

namespace {

constexpr u32 kVolume = FiStorageDevice::kUserVolume;

// Upper-cases a to z only, as the save names are compared.
FcUnicodeString UpperCased(const FcUnicodeString& name)
{
    std::vector<u16> chars(name.GetChars(), name.GetChars() + name.GetLength());
    for (u16& c : chars) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<u16>(c - 'a' + 'A');
        }
    }
    // The string constructor receives only a pointer, so the copied characters need a closing
    // zero.
    chars.push_back(0);
    return FcUnicodeString(chars.data());
}

FcString Decimal(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return FcString(text);
}

} // namespace

u32 qcGUIStorage::GetBlocksShort(FiStorageDevice& device)
{
    device.Refresh();
    if (device.HasFreeSpace(kVolume, kProfileBlocks)) {
        return 0;
    }
    // The largest count below 260 that fits. Fewer blocks fit wherever more
    // do, so halving finds it in nine questions where counting down took up
    // to 260, each of which may ask the host's file system, every frame of a
    // fade-in.
    u32 fits = 0;
    // fits is a count that fits (0 is taken as such without asking) and tooMany one that was
    // refused; the loop ends when they are neighbours. With 100 blocks free the middles are 130,
    // 65, 97, 113, 105, 101, 99 and 100, leaving fits at 100 and the answer at 160.
    u32 tooMany = kProfileBlocks;
    while (tooMany - fits > 1) {
        const u32 middle = fits + (tooMany - fits) / 2;
        if (device.HasFreeSpace(kVolume, middle)) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    return kProfileBlocks - fits;
}

FcUnicodeString qcGUIStorage::MakeReplayName(u32 n)
{
    char text[24];
    std::snprintf(text, sizeof text, "REPLAY%02u", n);
    return FcUnicodeString::FromString(FcString(text));
}

FcUnicodeString qcGUIStorage::ChooseReplayName(FiStorageDevice& device)
{
    device.Refresh();
    FcList<FcUnicodeString> listed;
    device.ListSaves(kVolume, FiStorageDevice::kKindReplay, listed);
    std::vector<FcUnicodeString> taken;
    for (auto* node = listed.head; node != nullptr; node = node->Next()) {
        taken.push_back(UpperCased(node->value));
    }
    listed.Clear();
    // Walking the listing in its order could pick a name that is listed
    // later and overwrite a kept replay: take the lowest free one.
    for (u32 n = 1;; ++n) {
        // The taken names are finite, so a free number turns up. With "replay01" and "REPLAY03"
        // listed the answer is REPLAY02; "REPLAY1" would not block REPLAY01, as whole names are
        // compared.
        const FcUnicodeString candidate = MakeReplayName(n);
        bool used = false;
        for (const FcUnicodeString& name : taken) {
            used = used || name == candidate;
        }
        if (!used) {
            return candidate;
        }
    }
}

// The kind goes first because ReadSaveHeader reads just that word; ReadReplayHeader takes the five
// fields back in this order, so the two must change together.
void qcGUIStorage::WriteReplayHeader(FcMemoryOutputArchive& out, const FcString& track, float span, u32 laps,
                                     u32 players)
{
    out.Clear();
    out.Nat32(kHeaderReplay);
    out.String(track);
    out.Float32(span);
    out.Nat32(laps);
    out.Nat32(players);
}

bool qcGUIStorage::BeginReplaySave(FiStorageDevice& device, const FcUnicodeString& name, FiObject* replay,
                                   const qsReplayHeader& header, FcMemoryOutputArchive& stream,
                                   FcUnicodeString& usedName)
{
    usedName = name.IsEmpty() ? ChooseReplayName(device) : name;
    // A stream kept from an earlier save holds that save's header.
    stream.Clear();
    // header.kind is not passed on: the record gets kHeaderReplay whatever the caller put there.
    WriteReplayHeader(stream, header.track, header.span, header.laps, header.players);
    if (stream.Failed()) {
        return false;
    }
    return device.BeginSave(kVolume, usedName, FcString("icon/championship.ico"), FiStorageDevice::kKindReplay,
                            replay, stream.Data(), stream.Size());
}

// The kind is returned untested, so true means that the five fields could be read, not that the
// record belongs to a replay. After false the fields may be partly filled.
bool qcGUIStorage::ReadReplayHeader(const u8* data, u32 size, qsReplayHeader& header)
{
    FcMemoryInputArchive in(data, size);
    in.Nat32(&header.kind);
    in.String(header.track);
    in.Float32(&header.span);
    in.Nat32(&header.laps);
    in.Nat32(&header.players);
    return !in.Failed();
}

int qcGUIStorage::ReadSaveHeader(FiStorageDevice* device, const FcUnicodeString& name)
{
    if (!device) {
        return kHeaderUnreadable;
    }
    std::vector<u8> extra(kHeaderCapacity);
    u32 blocks = 0;
    u32 size = 0;
    FsFileTime time{};
    const u32 answer =
        device->LoadSaveInfo(kVolume, name, FiStorageDevice::kKindGame, blocks, time, extra.data(), kHeaderCapacity, size);
    if (answer == FiStorageDevice::kInfoInvalid) {
        return 0;
    }
    if (answer != FiStorageDevice::kInfoValid || size < 4 || size > kHeaderCapacity) {
        return kHeaderUnreadable;
    }
    FcMemoryInputArchive in(extra.data(), size);
    u32 kind = 0;
    in.Nat32(&kind);
    return in.Failed() ? kHeaderUnreadable : static_cast<int>(kind);
}

bool qcGUIStorage::ListSavedProfiles(FiStorageDevice* device, FcArray<FcUnicodeString>& names,
                                     FcUnicodeString& damaged)
{
    if (!device) {
        return true;
    }
    // names starts afresh, but damaged is left alone unless a bad save turns up, so the return
    // value tells whether it was set here.
    names = FcArray<FcUnicodeString>();
    device->Refresh();
    FcList<FcUnicodeString> listed;
    device->ListSaves(kVolume, FiStorageDevice::kKindGame, listed);
    bool readable = true;
    for (auto* node = listed.head; node != nullptr; node = node->Next()) {
        const FcUnicodeString& name = node->value;
        const int kind = ReadSaveHeader(device, name);
        // Saves of kinds 1, 2 and 3 in that order give two names, the first and the third, with
        // the third in damaged and false as the answer.
        if (kind == static_cast<int>(kHeaderProfile)) {
            names.Add(name);
        } else if (kind == 0 || kind == kHeaderUnreadable) {
            names.Add(name);
            damaged = name;
            readable = false;
        }
    }
    listed.Clear();
    return readable;
}

FcString qcGUIStorage::SpliceMarkers(const FcString& text, char first, char last, const FcString& value)
{
    const char* chars = text.GetChars();
    const u32 length = text.GetLength();
    s32 from = -1;
    s32 to = -1;
    // The first opening marker and the last closing one bound the cut, and both go with it. With
    // '0' for both and 160 as the value, "Free 000 blocks" has from at 5 and to at 7 and becomes
    // "Free 160 blocks"; such a text must hold no zero elsewhere.
    for (u32 i = 0; i < length; ++i) {
        if (chars[i] == first && from < 0) {
            from = static_cast<s32>(i);
        }
        if (chars[i] == last) {
            to = static_cast<s32>(i);
        }
    }
    if (from < 0 || to < from) {
        // Without its markers the text would be shown twice around the
        // value: show it once, the value after it.
        return text + " " + value;
    }
    return text.Left(static_cast<u32>(from)) + value + text.Mid(static_cast<u32>(to) + 1, length - static_cast<u32>(to) - 1);
}

FcString qcGUIStorage::FormatSpaceWarning(u32 blocksShort)
{
    return SpliceMarkers(GetLocalisedStringRegistry().Lookup(FcString("xbox_no_free_blocks")), '0', '0',
                         Decimal(blocksShort));
}

FcString qcGUIStorage::FormatSaveFailure(FiStorageDevice* device, u32 blocks)
{
    // blocks is what the save needs, not the shortfall. With that room present the cause lies
    // elsewhere, so the device's reason is used; an empty reason falls back to the space text.
    if (device != nullptr && device->HasFreeSpace(kVolume, blocks)) {
        const std::string reason = device->GetLastSaveError();
        if (!reason.empty()) {
            return FcString(reason.c_str());
        }
    }
    return FormatSpaceWarning(blocks);
}

FcString qcGUIStorage::FormatSavingTitle()
{
    const FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    return SpliceMarkers(registry.Lookup(FcString("gui_saving")), '<', '>', registry.Lookup(FcString("your_replay")));
}

FcString qcGUIStorage::FormatOnlineName(const FcString& name, u32 guest)
{
    if (guest == 0) {
        return name;
    }
    // No space is added before the number: "Ann" as guest 2, with "Guest" as the localised word,
    // gives "Ann (Guest2)".
    return name + " (" + GetLocalisedStringRegistry().Lookup(FcString("online_guest")) + Decimal(guest) + ")";
}
