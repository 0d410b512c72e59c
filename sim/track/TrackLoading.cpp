/*
 * Loads a track from a named file or from a stream through one shared routine, and counts the
 * loaders that use the current common track. LoadWith sets the class load policies, reads, checks
 * what came back, and then commits the objects, hands the parts to the caller and destroys the
 * container. If no common track was current, the one just read becomes current. A successful load
 * adds one to its reference_count, and ReleaseCommonTrack takes one off or destroys the track.
 */
#include "sim/track/TrackLoading.h"

#include "core/object/FiClass.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "sim/ai/qcAISegment.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackFiles.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"

#include <initializer_list>

namespace {

// Sets the load policies of the track's classes for one load and puts the
// previous ones back afterwards.
class PolicyScope {
public:
    // A null class is passed over, which is what lets wanted and skipped be null. A class beyond
    // the fourth would keep its policy unchanged, so kMax must grow with the number of Set calls
    // in LoadWith.
    void Set(FiClass* c, s32 policy)
    {
        if (c == nullptr || m_count == kMax) {
            return;
        }
        m_saved[m_count++] = {c, c->load_policy};
        c->load_policy = policy;
    }
    ~PolicyScope()
    {
        // Undone in reverse order, so that a class set twice ends with the policy it had before
        // the first Set.
        while (m_count > 0) {
            --m_count;
            m_saved[m_count].c->load_policy = m_saved[m_count].policy;
        }
    }

private:
    static constexpr u32 kMax = 4;
    struct Saved {
        FiClass* c;
        s32 policy;
    };
    Saved m_saved[kMax];
    u32 m_count = 0;
};

bool Refuse(FcString& error, const FcString& fileName, const FcString& why)
{
    // A reason that names the file already is not made to name it twice.
    const FcString prefix = fileName + ": ";
    const bool named = why.GetLength() >= prefix.GetLength() && why.Left(prefix.GetLength()) == prefix;
    error = named ? why : prefix + why;
    return false;
}

// The steps every load shares; read gives the file's top object.
template <typename Read>
bool LoadWith(Read read, const FcString& trackName, FiClass* wanted, FiClass* skipped, sTrackParts& parts,
              FcString& error, tClientPartCheck checkClient)
{
    FcString fileName;
    if (!MakeTrackFileName(trackName, fileName, error)) {
        return false;
    }
    // Fetched once before the read, because the same answer decides the policies, whether the
    // file's common track is checked, and whether it is made current.
    qcCommonTrack* current = qcCommonTrack::GetCurrent();
    {
        // Declared before the load scope, so the policies are put back after a refused load's
        // objects have been destroyed.
        PolicyScope policies;
        const s32 shared = current != nullptr ? FiClass::kLoadSkip : FiClass::kLoadNormal;
        policies.Set(qcCommonTrack::GetStaticClass(), shared);
        policies.Set(qcTrackSegment::GetStaticClass(), shared);
        policies.Set(wanted, FiClass::kLoadNormal);
        policies.Set(skipped, FiClass::kLoadSkip);

        // Everything the read makes stays owned here until the track has been
        // accepted; leaving without Commit destroys it all.
        FcObjectLoadScope made;
        FsObjectLoadReport report;
        FiObject* top = read(report);
        if (top == nullptr) {
            return Refuse(error, fileName, report.message.IsEmpty() ? FcString("no object in the file") : report.message);
        }
        qcTrackContainer* container = CastObject<qcTrackContainer>(top);
        if (container == nullptr) {
            return Refuse(error, fileName, "the top object is not a track container");
        }
        qcCommonTrack* common = container->p_common_track;
        if (current == nullptr) {
            if (common == nullptr) {
                return Refuse(error, fileName, "the file holds no common track");
            }
            FcString reason;
            if (!common->Validate(reason)) {
                return Refuse(error, fileName, reason);
            }
            // A container without a first segment is accepted; one that names a segment must name
            // one from the common track's list.
            bool listed = container->p_first_segment == nullptr;
            for (const qcTrackSegment* segment : common->segments) {
                listed = listed || segment == container->p_first_segment;
            }
            if (!listed) {
                return Refuse(error, fileName, "the first segment is not one of the track's segments");
            }
        }
        // Until the client's part has a class of its own, any object can
        // stand in its field; one of the track's own objects there, or the
        // server's part or something that part owns, would be destroyed
        // twice.
        const FiObject* client = container->p_client_track;
        const qcServerTrack* server = container->p_server_track;
        if (IsTrackObject(client) ||
            (client != nullptr && server != nullptr && (client == server || server->Owns(client)))) {
            return Refuse(error, fileName, "a track part refers to the track's own objects");
        }
        FcString reason;
        // The client's part is handed over as it is, null included, so a check must cope with a
        // file that has none.
        if (checkClient != nullptr && !checkClient(client, made.GetAdoptedCount(), reason)) {
            return Refuse(error, fileName, reason);
        }
        // Commit follows the last possible refusal: from here on, the scope no longer cleans up.
        made.Commit();
        // The parts are taken out before Destroy, as the container cannot be read after it.
        parts.server_track = container->p_server_track;
        parts.client_track = container->p_client_track;
        container->Destroy();
        if (current == nullptr) {
            // Out of memory here only leaves segments to be scanned.
            common->BuildCollisionGrids();
            common->BuildSectionIndex();
            qcCommonTrack::SetCurrent(common);
            current = common;
        }
    }
    FcString lower;
    // This cannot fail, since MakeTrackFileName accepted the same name at the top. The lower-cased
    // form matters to the strip test, which looks for "strip" in small letters.
    NormaliseTrackName(trackName, lower, error);
    current->reference_count += 1;
    current->strip_track = IsStripTrackName(lower);
    return true;
}

}  // namespace

bool IsTrackObject(const FiObject* object)
{
    return CastObject<qcTrackContainer>(object) != nullptr || CastObject<qcCommonTrack>(object) != nullptr ||
           CastObject<qcTrackSegment>(object) != nullptr || CastObject<qcAISegment>(object) != nullptr;
}

bool LoadTrack(const FcString& trackName, FiClass* wanted, FiClass* skipped, sTrackParts& parts, FcString& error,
               tClientPartCheck checkClient)
{
    FcString fileName;
    // The path is needed here for the read; LoadWith forms it again for its messages.
    if (!MakeTrackFileName(trackName, fileName, error)) {
        return false;
    }
    return LoadWith(
        [&](FsObjectLoadReport& report) {
            return LoadBinaryObjectFile(fileName, qcTrackContainer::GetStaticClass(), report);
        },
        trackName, wanted, skipped, parts, error, checkClient);
}

// The name opens nothing here, but it must still be acceptable: it labels error messages and
// decides the strip flag, and a bad one is refused before the stream is read.
bool ReadTrack(FiInputFile* file, const FcString& trackName, FiClass* wanted, FiClass* skipped, sTrackParts& parts,
               FcString& error, tClientPartCheck checkClient)
{
    return LoadWith(
        [&](FsObjectLoadReport& report) {
            return ReadBinaryObject(file, qcTrackContainer::GetStaticClass(), report);
        },
        trackName, wanted, skipped, parts, error, checkClient);
}

void ReleaseCommonTrack()
{
    qcCommonTrack* current = qcCommonTrack::GetCurrent();
    if (current == nullptr) {
        return;
    }
    // With two loaders the first release takes the count from 2 to 1 and the track stays; the
    // second finds 1 and destroys it.
    if (current->reference_count > 1) {
        current->reference_count -= 1;
        return;
    }
    // Unset first, so that GetCurrent does not hand out a track that is being destroyed.
    qcCommonTrack::SetCurrent(nullptr);
    current->Destroy();
}
