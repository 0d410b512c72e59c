/*
 * Registers two object classes for tests, one saved by reference, and builds and frees linked
 * chains with loops, so a long chain needs no deep recursion here.
 */
#include "tests/support/XmlTestObjects.h"

FC_DEFINE_CLASS(tXmlByName, tAllFields, GetCoreModule)
{
    fields->save_policy = FiClass::kSaveByReference;
}

FC_DEFINE_CLASS(tXmlLink, FiObject, GetCoreModule)
{
    FC_FIELD(p_next);
}

tXmlLink* tXmlLink::MakeChain(u32 length)
{
    // Length 0 gives null.
    tXmlLink* first = length != 0 ? tXmlLink::Create() : nullptr;
    tXmlLink* last = first;
    for (u32 i = 1; i < length; ++i) {
        last->p_next = tXmlLink::Create();
        last = last->p_next;
    }
    return first;
}

void tXmlLink::DestroyChain(tXmlLink* first)
{
    while (first != nullptr) {
        // Read before Destroy, after which the link must not be touched.
        tXmlLink* next = first->p_next;
        first->Destroy();
        first = next;
    }
}

