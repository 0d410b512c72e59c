// A track's look settings are a text object file from the track's folder.
// The reader gives the settings or nothing (the track then uses its
// defaults); whatever numbers the file holds, the sun is worked out from
// them and the settings are written back and read again.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FiObject* read = ReadXmlObject(qcTrackTweaks::GetStaticClass(), &file);
    qcTrackTweaks* tweaks = CastObject<qcTrackTweaks>(read);
    if (tweaks == nullptr) {
        if (read != nullptr) {
            std::abort(); // the reader hands over settings or nothing
        }
        return 0;
    }
    qcClientTrack* track = qcClientTrack::Create();
    if (track != nullptr) {
        track->p_tweaks = tweaks;
        track->ApplySun();
    }
    FcMemoryOutputFile out;
    if (WriteXmlObject(&out, tweaks, qcTrackTweaks::GetStaticClass())) {
        FcMemoryInputFile again(out.GetData(), out.GetSize());
        FiObject* reread = ReadXmlObject(qcTrackTweaks::GetStaticClass(), &again);
        if (CastObject<qcTrackTweaks>(reread) == nullptr) {
            std::abort(); // what was written reads back
        }
        reread->Destroy();
    }
    if (track != nullptr) {
        track->Destroy(); // with its tweaks
    } else {
        tweaks->Destroy();
    }
    return 0;
}
