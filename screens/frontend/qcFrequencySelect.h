#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcOverlayMenu;

// A 50/60 Hz choice with a test, made by name only: the game never shows
// it; it exists so that the class can be created.
class qcFrequencySelect : public FiObject {
    FC_DECLARE_CLASS(qcFrequencySelect);

public:
    qcFrequencySelect();
    qcFrequencySelect(const qcFrequencySelect&) = delete;
    qcFrequencySelect& operator=(const qcFrequencySelect&) = delete;
    ~qcFrequencySelect() override;

    qcOverlayMenu* choice_menu = nullptr;
    qcOverlayMenu* test_menu = nullptr;
    qcOverlayMenu* countdown_menu = nullptr;
};
