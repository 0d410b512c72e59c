#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/object/fields/TcArrayField.h"

class FiModelItem;

// The track's visibility unpacked: for every track segment, one flag per
// model item of the track scene (true: seen from that segment). The client
// draws from the packed words of the track instead; this is what the tool
// that writes them starts from.
class qcVisibility : public FiObject {
    FC_DECLARE_CLASS(qcVisibility);

public:
    qcVisibility() = default;
    // The same model items and a copy of every flag.
    qcVisibility(const qcVisibility& other) = default;

    FcPOD32Array<FiModelItem*> model_items;
    FcArray<FcArray<bool>> segment_models;
};

// Field type of the flags: block "FcArray" with the segment count
// ("item_count"), each segment a block "FcArray" with its flag count and one
// Bool per flag ("item") (TcArrayField.h). A count beyond the data fails the
// read.
class FtSegmentModels final : public TcArrayField<FtSegmentModels> {
public:
    using Value = FcArray<FcArray<bool>>;
    using TcArrayField::TcArrayField;

    // Reads the segments aside: the member takes them only when the whole
    // read succeeds.
    void Read(void* object, FiInputArchive& archive) const override;

    // The segments' reader and writer.
    u32 Count(const Value& segments) const { return segments.count; }
    void WriteItem(FiOutputArchive& archive, const Value& segments, u32 index) const;
    bool Place(FiInputArchive& archive, Value& segments, u32 n) const;
    void ReadItem(FiInputArchive& archive, Value& segments, u32 index) const;
};
