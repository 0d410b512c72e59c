/*
 * Builds the table of ready-made shot blocks and hands them out as references to shared constants.
 * Two small helpers fill a point spec and a block from plain numbers, and the table's constructor
 * combines them once. A caller that wants to alter a block has to work on its own copy.
 */
#include "cameras/motion/qsGeneratedCameraBlock.h"

qsGeneratedCameraBlock qsGeneratedCameraBlock::Empty()
{
    qsGeneratedCameraBlock block;
    block.framing_size = 0.25f;
    return block;
}

namespace {

qsCameraPointSpec Spec(u32 mode, FcVector a, float start, float end, float across, float up)
{
    qsCameraPointSpec spec;
    spec.mode = mode;
    spec.a = a;
    // With b equal to a, a blend from a to b stays on one point for the whole shot.
    spec.b = a;
    spec.start_offset = start;
    spec.end_offset = end;
    spec.across = across;
    spec.up = up;
    return spec;
}

qsGeneratedCameraBlock Block(u32 type, const qsCameraPointSpec& camera, const qsCameraPointSpec& look, u8 fixed,
                             float size, float second)
{
    qsGeneratedCameraBlock block;
    block.motion_type = type;
    block.camera = camera;
    block.look = look;
    // Blocks made here all take their roll from track space and play no shake; a shot that needs
    // either must set it in its copy.
    block.camera_space = qsGeneratedCameraBlock::kTrackSpace;
    block.shot_kind = qsGeneratedCameraBlock::kNoShake;
    block.fixed_position = fixed;
    block.framing_size = size;
    block.second_framing_size = second;
    return block;
}

struct BuiltInBlocks {
    qsGeneratedCameraBlock g[qsGeneratedCameraBlock::kBuiltInCount];

    BuiltInBlocks()
    {
        const FcVector up{0.0f, 1.0f, 0.0f};
        const FcVector zero{};
        // The look point most blocks share (a blend whose offsets and
        // fractions no blend reads: it stays at the target's origin).
        const qsCameraPointSpec ahead = Spec(0, zero, 0, 200, -1, 0.4f);
        g[0] = Block(6, Spec(0, up, 0, 0, 0, 0), Spec(0, zero, 0, 0, 0, 0), 0, 0.75f, 0.25f);
        // Both points run along the track, and their across of -1 is replaced by a random fraction
        // when the shot begins.
        g[1] = Block(2, Spec(5, zero, 0, 200, -1, 0.4f), Spec(5, up, 300, 500, -1, 0.6f), 0, 2.0f, 0.1f);
        // In lap-distance units, -1000 to 100 runs from 8.33 below the target's own lap distance
        // to 0.83 above it.
        g[2] = Block(2, Spec(3, up, -1000, 100, 0.1f, 0.6f), ahead, 0, 0.5f, 0);
        g[3] = Block(2, Spec(3, up, -1000, 100, 0.9f, 0.6f), ahead, 0, 0.5f, 0);
        g[4] = Block(2, Spec(3, up, -100, -100, 0.1f, 0.6f), ahead, 0, 0.5f, 0);
        g[5] = Block(2, Spec(3, up, 100, 100, 0.1f, 0.6f), ahead, 0, 0.5f, 0);
        g[6] = Block(2, Spec(3, up, -100, -100, 0.9f, 0.6f), ahead, 0, 0.5f, 0);
        g[7] = Block(2, Spec(3, up, 100, 100, 0.9f, 0.6f), ahead, 0, 0.5f, 0);
        // From here on a fixed flag of 1 marks shots whose camera is placed at the beginning and
        // then stays.
        g[8] = Block(2, Spec(3, up, 300, 300, 0.2f, 0.9f), ahead, 1, 1.0f, 0);
        g[9] = Block(2, Spec(3, up, 300, 300, 0.8f, 0.9f), ahead, 1, 1.0f, 0);
        g[10] = Block(2, Spec(4, up, 300, 300, 0, 0.1f), ahead, 1, 1.0f, 0);
        g[11] = Block(4, Spec(3, up, 0, 0, 0.5f, 0.5f), Spec(0, FcVector{0, -100, -300}, 0, 200, -1, 0.4f), 0, 2.0f,
                      1.0f);
        g[12] = Block(2, Spec(5, up, 0, 0, 0.5f, 0.5f), ahead, 1, 0.8f, 0);
        g[13] = Block(2, Spec(4, up, 325, 325, -0.2f, 0.1f), ahead, 1, 0.5f, 0);
        g[14] = Block(2, Spec(4, up, 325, 325, 0.2f, 0.7f), ahead, 1, 0.5f, 0);
        g[15] = Block(2, Spec(4, up, 325, 325, 0.1f, 0.85f), ahead, 1, 0.5f, 0);
        g[16] = Block(2, Spec(4, up, -20, 5, -0.1f, -0.1f), ahead, 0, 0.5f, 0);
        g[17] = Block(2, Spec(4, up, 50, 10, 0.1f, -0.1f), ahead, 0, 0.5f, 0);
    }
};

// Complete before any director is made: built on first use.
const BuiltInBlocks& Blocks()
{
    static const BuiltInBlocks blocks;
    return blocks;
}

} // namespace

const qsGeneratedCameraBlock& qsGeneratedCameraBlock::BuiltIn(u32 index)
{
    // An index past the end gives block 0 instead of reading beyond the array.
    return Blocks().g[index < kBuiltInCount ? index : 0];
}
