#pragma once

// Registered classes for the text object file tests and fuzz target, beside
// the shared ones (FieldTestObjects.h): a class with an include-only save
// policy and a chain of links.
#include "core/object/ClassRegistration.h"
#include "tests/support/FieldTestObjects.h"

// Objects of this class are stored by name only (save policy 0).
class tXmlByName : public tAllFields {
    FC_DECLARE_CLASS(tXmlByName);
};

// A link of a chain: one reference, to the next link.
class tXmlLink : public FiObject {
    FC_DECLARE_CLASS(tXmlLink);

    tXmlLink* p_next = nullptr;

    // A chain of length links; destroying a chain walks it.
    static tXmlLink* MakeChain(u32 length);
    static void DestroyChain(tXmlLink* first);
};
