/*
 * Picks a shot from the director's lists, begins it and runs its generated camera frame by frame
 * until it is over. A successful start ends in Begin, which reads the camera and target already
 * stored in the state, so those are set first. Advance ages the shot, then either updates its
 * motion or moves on: a single shot is reset, a list shot steps forward. StartShot and Step call
 * each other, and the fallback flag keeps that to one level.
 */
#include "cameras/shots/qsShotState.h"

#include "cameras/items/qiCameraItem.h"
#include "cameras/motion/GeneratedCameraMotion.h"
#include "cameras/qcCameraDirector.h"
#include "core/random/FcRandomGenerator.h"

#include <algorithm>

namespace {

constexpr u32 kMaxCandidates = 30;

qcCameraDirector* Director()
{
    return qcCameraDirector::Get();
}

} // namespace

qsShotState::qsShotState()
{
    motion.Reset();
}

void qsShotState::Reset()
{
    list = -1;
    shot = -1;
    flags = 0;
    // Cleared before Begin, which would otherwise attach the old camera to the motion again.
    camera = nullptr;
    duration = 0.0f;
    Begin(-1, -1);
    target = nullptr;
    second_target = nullptr;
}

bool qsShotState::SetTarget(qiProxy* new_target)
{
    if (camera == nullptr) {
        return false;
    }
    // Only the pointer changes: the camera is not attached again and the elapsed time runs on.
    target = new_target;
    return true;
}

bool qsShotState::StartShot(s32 new_list, s32 new_shot, qiProxy* self, qiProxy* other, qiCameraProvider* provider,
                            bool fallback)
{
    qcCameraDirector* director = Director();
    if (director == nullptr) {
        return false;
    }
    qsShotCandidate found;
    if (director->TestShot(new_list, new_shot, self, other, provider, found)) {
        camera = found.camera;
        target = found.target;
        second_target = found.second_target;
        duration = found.duration;
        list = new_list;
        shot = new_shot;
        flags = 0;
        Begin(found.list_begun, found.shot_begun);
        return true;
    }
    if (!fallback) {
        return false;
    }
    // Step searches from the state's own list and shot, so the request is written there first and
    // taken back if no shot starts. Its first try is the shot after new_shot, as new_shot itself
    // has just failed.
    const s32 oldList = list;
    const s32 oldShot = shot;
    list = new_list;
    shot = new_shot;
    const bool stepped = Step(kForward, true, provider);
    if (!stepped) {
        list = oldList;
        shot = oldShot;
    }
    return stepped;
}

bool qsShotState::StartRandom(s32 new_list, qiProxy* self, qiProxy* other, qiCameraProvider* provider,
                              FcArray<u32>* usage_counts)
{
    qcCameraDirector* director = Director();
    if (director == nullptr) {
        return false;
    }
    qsShotCandidate candidates[kMaxCandidates];
    const u32 count = director->CollectShots(candidates, kMaxCandidates, new_list, self, other, provider);
    qsCameraShotList* shots = director->GetList(new_list);
    if (count == 0 || shots == nullptr) {
        return false;
    }
    const s32 current = shots->current;
    FcRandomGenerator& random = FcRandomGenerator::Shared();
    u32 chosen = 0;
    if (usage_counts == nullptr) {
        chosen = random.NextU32() % count;
        if (candidates[chosen].shot == current && count > 1) {
            // With 3 candidates and the current shot at position 1, a draw of 1 moves on to 2; at
            // position 2 it wraps to 0.
            chosen = (chosen + 1) % count;
        }
    } else {
        const auto usage = [&](s32 index) -> u32 {
            return index >= 0 && static_cast<u32>(index) < usage_counts->count ? (*usage_counts)[static_cast<u32>(index)]
                                                                              : 0u;
        };
        u32 pool[kMaxCandidates];
        u32 poolCount = 0;
        for (u32 i = 0; i < count; ++i) {
            if (count == 1 || candidates[i].shot != current) {
                pool[poolCount++] = i;
            }
        }
        // Puts the least used first, so that the ties for lowest form the front of the pool. With
        // shots 0, 1 and 2 used 2, 0 and 0 times and shot 1 current, the pool sorts to shots 2, 0;
        // only shot 2 has the lowest count, so it is taken and its count becomes 1.
        std::stable_sort(pool, pool + poolCount,
                         [&](u32 a, u32 b) { return usage(candidates[a].shot) < usage(candidates[b].shot); });
        const u32 lowest = usage(candidates[pool[0]].shot);
        u32 lowestCount = 0;
        while (lowestCount < poolCount && usage(candidates[pool[lowestCount]].shot) == lowest) {
            ++lowestCount;
        }
        chosen = pool[random.NextU32() % lowestCount];
        const s32 index = candidates[chosen].shot;
        if (index >= 0 && static_cast<u32>(index) < usage_counts->count) {
            ++(*usage_counts)[static_cast<u32>(index)];
        }
    }
    list = new_list;
    flags = kSingleShot;
    const qsShotCandidate& pick = candidates[chosen];
    shot = pick.shot;
    camera = pick.camera;
    target = pick.target;
    second_target = pick.second_target;
    duration = pick.duration;
    // The shot member keeps the shot that was tested, while Begin gets the one actually begun,
    // which may lie in another list.
    Begin(pick.list_begun, pick.shot_begun);
    return true;
}

bool qsShotState::Step(u32 direction, bool wrap, qiCameraProvider* provider)
{
    qcCameraDirector* director = Director();
    if ((flags & kSingleShot) != 0 || director == nullptr) {
        return false;
    }
    const qsCameraShotList* shots = director->GetList(list);
    if (shots == nullptr || shots->shots.count == 0) {
        return false;
    }
    const s32 n = static_cast<s32>(shots->shots.count);
    s32 i = shot;
    // At most n tries: wrapping forward from shot 1 of 3 tries 2, 0 and 1, so the shot being left
    // comes last and can start again.
    for (s32 tries = 0; tries < n; ++tries) {
        if (direction == kForward) {
            ++i;
            if (i >= n) {
                if (!wrap) {
                    return false;
                }
                i = 0;
            }
        } else {
            if (i <= 0) {
                if (!wrap) {
                    return false;
                }
                i = n - 1;
            } else {
                --i;
            }
        }
        if (StartShot(list, i, target, second_target, provider, false)) {
            return true;
        }
    }
    return false;
}

void qsShotState::Begin(s32 begun_list, s32 begun_shot)
{
    elapsed = 0.0f;
    hidden_time = 0.0f;
    motion.phase = 0.0f;
    qcCameraDirector* director = Director();
    // A negative list is no list: it must not reach the lists' index.
    qsCameraShotList* shots = director != nullptr ? director->GetList(begun_list) : nullptr;
    const qsCameraShot* record = nullptr;
    if (shots != nullptr) {
        shots->current = begun_shot;
        if (begun_shot >= 0 && static_cast<u32>(begun_shot) < shots->shots.count) {
            record = &shots->shots[static_cast<u32>(begun_shot)];
        }
    }
    if (record != nullptr) {
        motion.LoadPreset(record->preset);
        motion.block = record->block;
    }
    if (camera != nullptr) {
        camera->AttachTarget(&motion, target);
    }
    if (record != nullptr) {
        if (camera != nullptr) {
            motion.zoom.value = camera->GetFirstFieldOfView();
        }
        // A first update of no time, then 20 of 0.1 s, let the motion run 2 seconds before the
        // shot's own time begins. elapsed stays 0 throughout, so the settling takes nothing off
        // the duration.
        UpdateMotion(0.0f, true);
        for (int i = 0; i < 20; ++i) {
            UpdateMotion(0.1f, true);
        }
    }
}

bool qsShotState::IsOver() const
{
    if (camera == nullptr) {
        return true;
    }
    if (target != nullptr && !camera->IsUsableFor(target)) {
        return true;
    }
    if (hidden_time > kLongestHidden) {
        return true;
    }
    if (duration > 0.0f) {
        return elapsed > duration;
    }
    // Exactly 0 sets no time limit; a negative duration falls through to the camera's own length.
    if (duration == 0.0f) {
        return false;
    }
    return elapsed > camera->GetLength();
}

bool qsShotState::Advance(float dt, qiCameraProvider* provider)
{
    elapsed += dt;
    qcCameraDirector* director = Director();
    // A change of the director's mode drops the shot, even one not yet over. The new mode is
    // stored so that this happens once per change.
    if (director != nullptr && director->mode != mode) {
        mode = director->mode;
        Reset();
        return true;
    }
    if (IsOver()) {
        if ((flags & kSingleShot) != 0) {
            Reset();
        } else {
            Step(kForward, false, provider);
        }
        return true;
    }
    UpdateMotion(dt, false);
    return false;
}

void qsShotState::UpdateMotion(float dt, bool first)
{
    const qsGeneratedShot shotRecord{camera, target, second_target, duration};
    UpdateGeneratedCamera(motion, dt, output, shotRecord, elapsed, first);
}
