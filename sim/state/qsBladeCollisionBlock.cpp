/*
 * Packs one collision at most into ten bytes and moves those bytes through an archive. Packing and
 * unpacking share a layout with bit fields in byte 0 and vectors at fixed offsets. The archive
 * functions move the same bytes in the order of kWireOrder, which puts velocity before normal.
 * Byte 0 has to travel first, because its count bits decide whether the other nine bytes follow.
 */
#include "sim/state/qsBladeCollisionBlock.h"

#include "core/archive/FiArchive.h"
#include "core/files/FcBitReader.h"
#include "core/files/FcBitWriter.h"
#include "sim/state/SampleQuantisation.h"

namespace {

constexpr u32 kDeltaByte = 1;
constexpr u32 kNormalByte = 4;
constexpr u32 kVelocityByte = 7;
constexpr u32 kBladeBladeCode = 6;
constexpr u32 kOtherTypeCode = 7;
constexpr u32 kMostCollisions = 1;

// Serialised order of the nine bytes: delta, velocity, normal.
constexpr u32 kWireOrder[9] = {1, 2, 3, 7, 8, 9, 4, 5, 6};

// Each component is scaled, truncated and clamped to a signed byte. At scale 0.1 a component of
// 25.7 becomes 2 and unpacks as 20, and the range that survives is -1280 to 1270.
void PackVector(u8* bytes, const FcVector& v, float scale)
{
    bytes[0] = u8(SampleQuantisation::Signed(v.x, scale, -128, 127));
    bytes[1] = u8(SampleQuantisation::Signed(v.y, scale, -128, 127));
    bytes[2] = u8(SampleQuantisation::Signed(v.z, scale, -128, 127));
}

FcVector UnpackVector(const u8* bytes, float scale)
{
    // The cast to s8 brings the sign back: byte 254 is -2, which at scale 10 gives -20.
    return {float(s8(bytes[0])) * scale, float(s8(bytes[1])) * scale, float(s8(bytes[2])) * scale};
}

// -128 from foreign data would give a normal just beyond unit length.
float UnitComponent(float value)
{
    return value < -1.0f ? -1.0f : value;
}

// The code has to fit three bits. Type 255 becomes 6, while a type such as 40 becomes 7 and
// unpacks as 7, so its own value is lost.
u32 TypeCode(u8 type)
{
    if (type < 8) {
        return type;
    }
    return type == qsBladeCollisionState::kBladeBladeType ? kBladeBladeCode : kOtherTypeCode;
}

} // namespace

void PackCollisions(qsBladeCollisionBlock& out, const qsBladeCollisionStateContainer& container)
{
    const u32 count = container.count != 0 ? 1 : 0;
    FcBitWriter writer(out.bytes, 8);
    writer.WriteBits(count, 2);
    if (count == 0) {
        return;
    }
    const qsBladeCollisionState& collision = container.collisions[0];
    PackVector(out.bytes + kDeltaByte, collision.delta, 0.1f);
    PackVector(out.bytes + kNormalByte, collision.normal, 127.0f);
    PackVector(out.bytes + kVelocityByte, collision.velocity, 0.1f);
    // The writer carries on after the two count bits, which puts the code in bits 2-4.
    // UnpackCollisions must read in the same order.
    writer.WriteBits(TypeCode(collision.type), 3);
}

void UnpackCollisions(const qsBladeCollisionBlock& block, qsBladeCollisionStateContainer& out)
{
    // Starts from an empty container because Add ignores a collision when one is already held;
    // adding straight to out could keep its old one.
    qsBladeCollisionStateContainer container;
    FcBitReader reader(block.bytes, 1);
    const u32 count = reader.ReadBits(2);
    if (count != 0) {
        qsBladeCollisionState collision;
        collision.delta = UnpackVector(block.bytes + kDeltaByte, 10.0f);
        collision.normal = UnpackVector(block.bytes + kNormalByte, SampleQuantisation::kInv127);
        collision.normal = {UnitComponent(collision.normal.x), UnitComponent(collision.normal.y),
                            UnitComponent(collision.normal.z)};
        collision.velocity = UnpackVector(block.bytes + kVelocityByte, 10.0f);
        const u32 code = reader.ReadBits(3);
        collision.type = code == kBladeBladeCode ? qsBladeCollisionState::kBladeBladeType : u8(code);
        container.Add(collision);
    }
    out = container;
}

FiOutputArchive& WriteCollisionBlock(FiOutputArchive& archive, const qsBladeCollisionBlock& block)
{
    archive.Nat8(block.bytes[0]);
    if (block.CountBits() != 0) {
        for (u32 index : kWireOrder) {
            archive.Int8(s8(block.bytes[index]));
        }
    }
    return archive;
}

FiInputArchive& ReadCollisionBlock(FiInputArchive& archive, qsBladeCollisionBlock& block)
{
    archive.Nat8(&block.bytes[0]);
    // A block carries one collision at most. A sender that packed two or
    // three would follow this byte with nine bytes for each; read as one,
    // the rest would be taken for the fields after the block, so the whole
    // message is refused instead.
    if (block.CountBits() > kMostCollisions) {
        archive.Fail("a key sample's collision block counts more than one collision");
        return archive;
    }
    if (block.CountBits() != 0) {
        // The table is the one the writer uses, so the fourth value read goes to byte 7, the start
        // of the velocity.
        for (u32 index : kWireOrder) {
            s8 value = 0;
            archive.Int8(&value);
            block.bytes[index] = u8(value);
        }
    }
    return archive;
}
