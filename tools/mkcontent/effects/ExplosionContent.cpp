/*
 * Builds particle scenes from tables of emitter specs and writes them through the caller's writer.
 * MakeEmitterScene turns a table into a root with one child per row, and WriteScene writes that
 * tree and destroys it, so a scene serves for one file. Control tags come from TagWithCrc, which
 * keeps a readable prefix and solves for a suffix so that the tag's CRC equals the number in the
 * table.
 */
#include "tools/mkcontent/effects/ExplosionContent.h"

#include "core/text/CrcOfName.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"

#include <cstdio>
#include <vector>

namespace {

// Ten letters with four free bits each give 40 unknowns for the CRC's 32 equations, and 40 column
// numbers still fit the u64 masks.
constexpr u32 kFreeLetters = 10;

constexpr const char* kBillboard = "particles/appearance/billboard.fab";
constexpr const char* kCornflake = "particles/appearance/cornflake.fab";
constexpr const char* kStreak = "particles/appearance/streak.fab";

const sEmitterSpec kMini[] = {
    {"mini_flame", 0x747E78F5u, "particles/emitters/cone_90.fab", FiParticleEmitterItem::kBillboard, kBillboard, {}},
    {"mini_smoke", 0x38068DEEu, "particles/emitters/continuous.fab", FiParticleEmitterItem::kBillboard, kBillboard,
     {}},
    {"mini_paint_flakes", 0xE9E49838u, "particles/emitters/cone_360.fab", FiParticleEmitterItem::kCornflake,
     kCornflake, {}},
    {"mini_black_flakes", 0x5251AFD3u, "particles/emitters/cone_360.fab", FiParticleEmitterItem::kCornflake,
     kCornflake, {}},
    {"mini_sparks", 0xA95F9788u, "particles/emitters/cone_90.fab", FiParticleEmitterItem::kStreak, kStreak, {}},
    {"mini_clods", 0x9316D497u, "particles/emitters/force_drag.fab", FiParticleEmitterItem::kBillboard, kBillboard,
     {}},
};

const sEmitterSpec kCloud[] = {
    {"cloud_flame", 0x4D67527Fu, "particles/emitters/cone_360.fab", FiParticleEmitterItem::kBillboard, kBillboard,
     {}},
    {"cloud_smoke", 0x011FA764u, "particles/emitters/continuous.fab", FiParticleEmitterItem::kBillboard, kBillboard,
     {0.0f, 1.0f, 0.0f}},
    {"cloud_glow", 0x92C54A5Au, "particles/emitters/cone_90.fab", FiParticleEmitterItem::kBillboard, kBillboard, {}},
    {"explosion_cornflakes", 0xCC01322Eu, "particles/emitters/force_drag.fab", FiParticleEmitterItem::kCornflake,
     kCornflake, {}},
};

const sEmitterSpec kDebris[] = {
    {"debris_smoke", 0x1ADD411Fu, "particles/emitters/continuous.fab", FiParticleEmitterItem::kBillboard, kBillboard,
     {}},
    {"debris_fire", 0x70E55C3Du, "particles/emitters/cone_90.fab", FiParticleEmitterItem::kBillboard, kBillboard, {}},
    {"debris_flakes", 0x4250D5BCu, "particles/emitters/cone_360.fab", FiParticleEmitterItem::kCornflake, kCornflake,
     {}},
};

template <size_t N>
FiObject* MakeScene(const sEmitterSpec (&specs)[N])
{
    // N is deduced from the array, so a table can gain or lose rows without a count to keep in
    // step.
    return MakeEmitterScene(specs, N);
}

} // namespace

bool WriteScene(const std::string& dir, const std::string& name, FiObject* scene, tContentWriter write)
{
    if (scene == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", name.c_str());
        return false;
    }
    const bool written = write(dir, name, scene);
    // The scene is destroyed after a failed write too, so the caller must not use it again.
    scene->Destroy();
    return written;
}

FiObject* MakeEmitterScene(const sEmitterSpec* specs, size_t count)
{
    FcSceneNode* root = FcSceneNode::Create();
    if (root == nullptr) {
        return nullptr;
    }
    // Added at the head of the list: the last spec first, so the file lists
    // them in table order.
    for (size_t i = count; i-- > 0;) {
        const sEmitterSpec& s = specs[i];
        FcSceneNode* node = FcSceneNode::Create();
        FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
        // Both objects are made before either is linked, so a failure here leaves at most one
        // loose object to free besides the root.
        if (node == nullptr || item == nullptr) {
            if (node != nullptr) {
                node->Destroy();
            }
            if (item != nullptr) {
                item->Destroy();
            }
            root->Destroy();
            return nullptr;
        }
        node->transform.translation = s.place;
        item->control_tag = TagWithCrc(s.prefix, s.crc).c_str();
        item->settings_file = s.settings;
        item->appearance_type = s.appearance;
        item->appearance_file = s.look;
        FiSceneNode::AddItem(node, item);
        FiSceneNode::AddChild(root, node);
    }
    return root;
}


std::string TagWithCrc(const std::string& prefix, u32 crc)
{
    if (CrcOfName(prefix.c_str()) == crc) {
        return prefix;
    }
    // For strings of one length the CRC is affine in the bits: flipping a
    // set of bits changes it by the XOR of each bit's own change. Each of
    // the ten letters 'a' + 0..15 gives four free bits.
    std::string base = prefix + "_" + std::string(kFreeLetters, 'a');
    const u32 start = static_cast<u32>(prefix.size() + 1);
    const u32 c0 = CrcOfName(base.c_str());
    std::vector<u32> columns;
    for (u32 j = 0; j < kFreeLetters * 4; ++j) {
        std::string flipped = base;
        // Bit j belongs to letter j / 4, bit j % 4: j = 6 flips bit 2 of the second letter,
        // turning 'a' (0x61) into 'e' (0x65). Flipping the low four bits keeps the byte within
        // 0x60 to 0x6F, so it never becomes the zero that would end the string.
        flipped[start + j / 4] = static_cast<char>(flipped[start + j / 4] ^ (1 << (j % 4)));
        columns.push_back(CrcOfName(flipped.c_str()) ^ c0);
    }
    // Elimination over GF(2): basis[bit] holds a vector led by that bit and
    // the set of columns that make it.
    u32 basisVector[32] = {};
    u64 basisMask[32] = {};
    for (u32 j = 0; j < columns.size(); ++j) {
        u32 v = columns[j];
        // m records which columns have been XORed into v, starting with column j itself.
        u64 m = u64{1} << j;
        // Runs from the top bit down because a basis vector has no bits above its leading one, so
        // an XOR leaves the bits already handled alone.
        for (int bit = 31; bit >= 0 && v != 0; --bit) {
            if (((v >> bit) & 1u) != 0 && basisVector[bit] != 0) {
                v ^= basisVector[bit];
                m ^= basisMask[bit];
            }
        }
        // What is left is independent of the vectors held so far, and its leading slot is empty,
        // or the loop above would have cleared that bit. A zero v means the column adds nothing
        // and is dropped.
        if (v != 0) {
            int lead = 31;
            while (((v >> lead) & 1u) == 0) {
                --lead;
            }
            basisVector[lead] = v;
            basisMask[lead] = m;
        }
    }
    // The change wanted is the XOR of the present and the wanted CRC. Each basis vector used
    // clears one leading bit of it, and XORing the masks cancels a column taken twice.
    u32 need = c0 ^ crc;
    u64 chosen = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (((need >> bit) & 1u) != 0 && basisVector[bit] != 0) {
            need ^= basisVector[bit];
            chosen ^= basisMask[bit];
        }
    }
    if (need != 0) {
        return prefix;  // cannot happen with forty free bits of full rank
    }
    // Applies the chosen flips with the same mapping from j to letter and bit as the columns; the
    // two must stay alike or the CRC comes out wrong.
    for (u32 j = 0; j < kFreeLetters * 4; ++j) {
        if (((chosen >> j) & 1u) != 0) {
            base[start + j / 4] = static_cast<char>(base[start + j / 4] ^ (1 << (j % 4)));
        }
    }
    return base;
}

bool WriteExplosionContent(const std::string& dir, tContentWriter write)
{
    bool ok = WriteScene(dir, "particles/mini_explosion_scene.fab", MakeScene(kMini), write);
    ok = WriteScene(dir, "graphics/sfx/debris/explosion_cloud.fab", MakeScene(kCloud), write) && ok;
    // Four files with the same emitters; the scene is made anew each time because WriteScene
    // destroys what it is given.
    for (u32 kind = 1; kind <= 4; ++kind) {
        ok = WriteScene(dir, "graphics/sfx/debris/debris_scene_" + std::to_string(kind) + ".fab", MakeScene(kDebris),
                        write) &&
             ok;
    }
    return ok;
}
