#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/envelopes/FcEnvelope.h"
#include "core/maths/FcTransform.h"

// The transform envelope's own Hermite table, with the content of the
// envelope table; built on first use and by every construction.
void BuildTransformEnvelopeHermiteTable();
const FcHermiteTable& TransformEnvelopeHermiteTable();

// A whole FcTransform animated over time through nine channels that share
// one list of keys: 0-2 translation x, y, z; 3-5 scaling x, y, z; 6 heading
// (about y), 7 pitch (about x), 8 roll (about z), in radians. Only the
// channels in channel_mask store values per key (Values holds channel_count
// of them per key, key after key); the others keep InitialChannel.
class FcTransformEnvelope {
public:
    static constexpr u32 kChannels = 9;

    enum : u8 {
        kClamp = 0,
        kRepeat = 1,
    };

    struct sKeyframeHeader {
        float time = 0.0f;
        // Factors of the outgoing and the incoming tangent of the segment that
        // starts at this key, stored in place of the neighbours' time ratios.
        float adj1 = 0.0f;
        float adj2 = 0.0f;
        // Each times 128.
        s8 tension = 0;
        s8 continuity = 0;
        s8 bias = 0;
        // Shape of the segment that starts at this key, as FcEnvelope's interpolation.
        u8 type = FcEnvelope::kLinear;

        bool operator==(const sKeyframeHeader&) const = default;
    };

    // An evaluation's result. The header is filled when the result is a key's
    // own sample; between keys only the channels are (and, on a curve, type).
    struct sSample {
        sKeyframeHeader header;
        float channels[kChannels] = {};
    };

    FcArray<sKeyframeHeader> keyframes;
    u8 end_behaviour = kClamp;
    float InitialChannel[kChannels] = {};
    FcPOD32Array<float> Values;
    u8 channel_count = 0;
    u16 channel_mask = 0;

    // One key at time 0, no channel animated.
    FcTransformEnvelope();
    // Deep copies; when memory runs out the arrays are left empty or as they
    // were (use Assign to know).
    FcTransformEnvelope(const FcTransformEnvelope& other);
    FcTransformEnvelope(FcTransformEnvelope&&) noexcept = default;
    FcTransformEnvelope& operator=(const FcTransformEnvelope& other)
    {
        Assign(other);
        return *this;
    }
    FcTransformEnvelope& operator=(FcTransformEnvelope&&) noexcept = default;

    // Copies every member; false when memory ran out for the keys or values.
    bool Assign(const FcTransformEnvelope& other);

    void Evaluate(float time, sSample& out) const;
    void EvaluateTransform(float time, FcTransform& out) const;

    // Key i's nine channels. A value beyond the stored Values (a stored
    // channel count or mask that does not match them) takes InitialChannel.
    void KeyChannels(u32 key, float (&channels)[kChannels]) const;
    void KeySample(u32 key, sSample& out) const;
    // The last key at or before the time and the one after it (0 after the
    // last key); needs at least two keys.
    void FindSegment(float time, u32& key, u32& next) const;
    void LerpChannels(float s, u32 key, u32 next, sSample& out) const;
    // previous and following are key indices, or kNoKey.
    static constexpr u32 kNoKey = 0xFFFFFFFFu;
    void CurveChannels(float s, u32 key, u32 next, u32 previous, u32 following, sSample& out) const;

    // Value form: block "FcTransformEnvelope" with the key headers, the end
    // behaviour, the nine initial channels, Values, channel_count and
    // channel_mask.
    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // Leaves the envelope as it was when its block is absent.
    FiInputArchive& Read(FiInputArchive& archive);
    void WriteKeyframes(FiOutputArchive& archive) const;
    void ReadKeyframes(FiInputArchive& archive);

private:
    bool Animates(u32 channel) const { return (channel_mask >> channel) & 1u; }
    // The stored value of the m-th animated channel of a key, or fallback
    // when Values does not hold it.
    float StoredValue(u32 key, u32 m, float fallback) const;
};

// translation = channels 0-2, scaling = channels 3-5, rotation from the
// angles (heading, pitch, roll) = channels 6-8.
void SampleToTransform(const FcTransformEnvelope::sSample& sample, FcTransform& out);

FiOutputArchive& Write(FiOutputArchive& archive, const FcTransformEnvelope::sKeyframeHeader& key);
// Leaves the header as it was when its block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcTransformEnvelope::sKeyframeHeader& key);

FiOutputArchive& Write(FiOutputArchive& archive, const FcTransformEnvelope& envelope);
FiInputArchive& Read(FiInputArchive& archive, FcTransformEnvelope& envelope);
