/*
 * Converts a sound bank between its byte form and the lists wave_banks and cues, and answers two
 * questions about the result: which index a cue name has, and what value a control gives for a
 * variable. Parse and Write go through the same fields in the same order, so a change to one needs
 * the same change in the other. Parse accepts a bank whole or not at all: on each failure both
 * lists are left empty and error holds the reason.
 */
#include "platform/audio/SoundBankFile.h"

#include "platform/files/ByteReader.h"
#include "platform/files/ByteWriter.h"

#include <cmath>

namespace platform {

namespace {

constexpr char kMagic[4] = {'Q', 'S', 'B', 'K'};

std::string ReadName(ByteReader& in, bool& empty)
{
    const std::uint8_t length = in.U8();
    // The flag is only ever set, never reset, so one variable collects an empty name from anywhere
    // in the bank and Parse can report it once at the end.
    empty = empty || length == 0;
    return in.Text(length);
}

void WriteName(ByteWriter& out, const std::string& name)
{
    // The length is stored in one byte, so a name of 300 characters is written as its first 255.
    const std::string kept = name.substr(0, 255);
    out.U8(static_cast<std::uint8_t>(kept.size()));
    out.Text(kept);
}

bool InRange(float v, float lo, float hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

} // namespace

float SoundBankFile::sControl::Evaluate(float x) const
{
    // Equal ends would divide by zero below, so they make a step instead: y0 before x0, y1 from x0
    // on.
    if (x1 == x0) {
        return x < x0 ? y0 : y1;
    }
    float t = (x - x0) / (x1 - x0);
    // Holds the end values outside the range. From (0, 1) to (10, 0), x = 2.5 gives t = 0.25 and
    // the result 0.75, while x = 20 gives t = 1 and the result 0.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // NaN passes through the clamp because its comparisons are false; it ends up as y0.
    if (!std::isfinite(t)) {
        t = 0.0f;
    }
    return y0 + (y1 - y0) * t;
}

bool SoundBankFile::Parse(const void* data, std::size_t size, std::string& error)
{
    // Without this a second Parse on the same object would append to the first bank's lists.
    wave_banks.clear();
    cues.clear();
    ByteReader in(data, size);
    if (in.Text(4) != std::string(kMagic, 4)) {
        error = "not a sound bank (no \"QSBK\")";
        return false;
    }
    const std::uint32_t version = in.U32();
    // The Ok test keeps a short read from being reported as a wrong version; it falls through to
    // the "cut short" message at the end. The later checks do the same.
    if (in.Ok() && version != kVersion) {
        error = "sound bank version " + std::to_string(version) + " (1 is read)";
        return false;
    }
    const std::uint8_t bankCount = in.U8();
    if (in.Ok() && (bankCount == 0 || bankCount > kMaxWaveBanks)) {
        error = std::to_string(bankCount) + " wave banks named (1 or 2)";
        return false;
    }
    bool emptyName = false;
    for (std::uint8_t i = 0; i < bankCount && in.Ok(); ++i) {
        wave_banks.push_back(ReadName(in, emptyName));
    }
    const std::uint16_t cueCount = in.U16();
    for (std::uint32_t i = 0; i < cueCount && in.Ok() && !emptyName; ++i) {
        sCue cue;
        cue.name = ReadName(in, emptyName);
        const std::uint8_t flags = in.U8();
        // Other flag bits are ignored, and Write does not bring them back.
        cue.looping = (flags & kLooping) != 0;
        cue.category = in.U8();
        cue.wave_bank = in.U8();
        const std::uint8_t controls = in.U8();
        cue.wave = in.U32();
        cue.volume = in.F32();
        cue.pitch = in.F32();
        cue.distance = in.F32();
        const std::string which = "cue " + std::to_string(i) + ": ";
        if (in.Failed()) {
            break;
        }
        // With one bank named, 0 is the only valid index.
        if (cue.wave_bank >= wave_banks.size()) {
            error = which + "wave bank " + std::to_string(cue.wave_bank) + " is not named";
        } else if (controls > kMaxControls) {
            error = which + std::to_string(controls) + " controls (at most 4)";
        } else if (!InRange(cue.volume, 0.0f, 16.0f) || !InRange(cue.pitch, 0.0f, 16.0f) || cue.pitch == 0.0f ||
                   !InRange(cue.distance, 0.0f, 3.0e38f) || cue.distance == 0.0f) {
            error = which + "volume, pitch or distance out of range";
        } else {
            // The test below reads error, so text the caller left in it would otherwise refuse a
            // good cue.
            error.clear();
        }
        if (!error.empty()) {
            cues.clear();
            wave_banks.clear();
            return false;
        }
        for (std::uint8_t c = 0; c < controls && in.Ok(); ++c) {
            sControl control;
            control.variable = ReadName(in, emptyName);
            const std::uint8_t parameter = in.U8();
            control.x0 = in.F32();
            control.y0 = in.F32();
            control.x1 = in.F32();
            control.y1 = in.F32();
            // The parameter must be checked before it is cast to eParameter. x0 may be greater
            // than x1; both need only be finite.
            if (in.Ok() && (parameter > 1 || !std::isfinite(control.x0) || !std::isfinite(control.x1) ||
                            !InRange(control.y0, 0.0f, 16.0f) || !InRange(control.y1, 0.0f, 16.0f))) {
                error = which + "control " + std::to_string(c) + " out of range";
                cues.clear();
                wave_banks.clear();
                return false;
            }
            control.parameter = static_cast<eParameter>(parameter);
            cue.controls.push_back(std::move(control));
        }
        // A cue whose controls were cut short is still added here; the check after the loop then
        // clears everything.
        cues.push_back(std::move(cue));
    }
    if (in.Failed() || emptyName) {
        error = in.Failed() ? "the sound bank is cut short" : "an empty name in the sound bank";
        cues.clear();
        wave_banks.clear();
        return false;
    }
    // The data must end exactly with the last cue, so size has to be the bank's own size, without
    // padding.
    if (in.Remaining() != 0) {
        error = std::to_string(in.Remaining()) + " bytes after the last cue";
        cues.clear();
        wave_banks.clear();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> SoundBankFile::Write() const
{
    ByteWriter out;
    out.Bytes(kMagic, 4);
    out.U32(kVersion);
    out.U8(static_cast<std::uint8_t>(wave_banks.size()));
    for (const std::string& bank : wave_banks) {
        WriteName(out, bank);
    }
    out.U16(static_cast<std::uint16_t>(cues.size()));
    for (const sCue& cue : cues) {
        WriteName(out, cue.name);
        out.U8(cue.looping ? kLooping : 0);
        out.U8(cue.category);
        out.U8(cue.wave_bank);
        // The count of controls goes before the wave index, well ahead of the controls themselves,
        // as Parse expects.
        out.U8(static_cast<std::uint8_t>(cue.controls.size()));
        out.U32(cue.wave);
        out.F32(cue.volume);
        out.F32(cue.pitch);
        out.F32(cue.distance);
        for (const sControl& control : cue.controls) {
            WriteName(out, control.variable);
            out.U8(static_cast<std::uint8_t>(control.parameter));
            out.F32(control.x0);
            out.F32(control.y0);
            out.F32(control.x1);
            out.F32(control.y1);
        }
    }
    return out.Take();
}

bool SoundBankFile::FindCue(const std::string& name, std::uint32_t& index) const
{
    for (std::size_t i = 0; i < cues.size(); ++i) {
        // The first of several cues with the same name wins; later ones can be reached by index
        // only. When nothing matches, index is left unchanged.
        if (cues[i].name == name) {
            index = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}

} // namespace platform
