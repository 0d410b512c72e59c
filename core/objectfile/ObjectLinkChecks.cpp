/*
 * Holds a small table of link checks by class and runs those that apply over the objects of a
 * finished read. The class is kept as a function and asked for only when checks are looked up, so
 * registering needs no class object yet. CheckReadLinks stops at the first refusal.
 */
#include "core/objectfile/ObjectLinkChecks.h"

#include "core/object/FiClass.h"
#include "core/objectfile/FcObjectReadList.h"
#include "core/string/FcString.h"

#include <cstdint>
#include <cstdio>

namespace {

struct sLinkCheck {
    FiClass* (*staticClass)();
    tObjectLinkCheck check;
};

// Filled by static initialisers, read only once loads begin.
constexpr u32 kMaxLinkChecks = 8;
sLinkCheck s_checks[kMaxLinkChecks];
u32 s_checkCount = 0;

} // namespace

bool RegisterObjectLinkCheck(FiClass* (*staticClass)(), tObjectLinkCheck check)
{
    if (s_checkCount < kMaxLinkChecks) {
        s_checks[s_checkCount++] = sLinkCheck{staticClass, check};
    }
    return true;
}

bool HasObjectLinkChecks(const FiClass* c)
{
    if (c == nullptr) {
        return false;
    }
    for (u32 i = 0; i < s_checkCount; ++i) {
        const FiClass* checked = s_checks[i].staticClass();
        if (c == checked || c->IsDerivedFrom(checked)) {
            return true;
        }
    }
    return false;
}

bool CheckReadLinks(const FcObjectReadList& objects, FcString& reason)
{
    if (s_checkCount == 0 || objects.GetLinkCheckedCount() == 0) {
        return true;
    }
    FiClass* classes[kMaxLinkChecks];
    for (u32 c = 0; c < s_checkCount; ++c) {
        classes[c] = s_checks[c].staticClass();
    }
    // A file holds many objects of few classes: which checks apply is
    // worked out once a class (a small direct-mapped table), not walked up
    // each object's class chain for every check.
    constexpr u32 kClassSlots = 64;
    const FiClass* slotClass[kClassSlots] = {};
    u32 slotChecks[kClassSlots] = {};
    const u32 count = objects.GetCount();
    const u32 checked = objects.GetLinkCheckedCount();
    FcString why;
    for (u32 k = 0; k < checked; ++k) {
        const u32 i = objects.GetLinkChecked(k);
        const FcObjectReadList::Entry& entry = objects.GetEntry(i);
        if (!entry.created || entry.object == nullptr) {
            continue;
        }
        const FiClass* objectClass = entry.object->GetClass();
        // The low four address bits are dropped because alignment makes them much alike. A class
        // at 0x1230 gives 0x123 = 291, and 291 % 64 = slot 35.
        const u32 slot = static_cast<u32>(reinterpret_cast<uintptr_t>(objectClass) >> 4) % kClassSlots;
        // Two classes can share a slot (0x1630 also gives 35); the later one replaces the earlier,
        // which costs a recomputation but never a wrong mask. A null class equals an empty slot,
        // so it is tested separately.
        if (slotClass[slot] != objectClass || objectClass == nullptr) {
            u32 checks = 0;
            for (u32 c = 0; c < s_checkCount; ++c) {
                if (entry.object->IsA(classes[c])) {
                    // Bit c stands for s_checks[c], so kMaxLinkChecks must not exceed the 32 bits
                    // of the mask.
                    checks |= 1u << c;
                }
            }
            slotClass[slot] = objectClass;
            slotChecks[slot] = checks;
        }
        const u32 checks = slotChecks[slot];
        if (checks == 0) {
            continue;
        }
        for (u32 c = 0; c < s_checkCount; ++c) {
            // The limit passed is the count of all entries, not only of the link-checked ones.
            if ((checks & (1u << c)) != 0 && !s_checks[c].check(*entry.object, count, why)) {
                char number[16];
                // Entries count from 0 and object numbers from 1, so entry 0 is reported as object
                // 1.
                std::snprintf(number, sizeof number, "%u", i + 1);
                reason = FcString("object ") + number + " (" + entry.object->GetClass()->GetName() + "): " + why;
                return false;
            }
        }
    }
    return true;
}
