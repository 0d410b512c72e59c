#include "services/input/FiInputController.h"

namespace {

// Buckets asked of the name table.
constexpr u32 kNameTableSize = 13;

} // namespace

FiInputController::FiInputController() : m_names(kNameTableSize)
{
}

FiInputController::~FiInputController()
{
    for (FiInputControl* control : m_controls) {
        delete control;
    }
}

bool FiInputController::AddControl(const char* name, FiInputControl* control, u32 word)
{
    if (control == nullptr) {
        return false;
    }
    const u32 id = m_controls.count;
    if (m_controls.Add(control) == nullptr) {
        delete control;
        return false;
    }
    if (m_words.Add(word) == nullptr || m_names.Set(FcString(name), id) == nullptr) {
        // The control stays owned (and destroyed with the controller), but
        // cannot be found by name.
        return false;
    }
    return true;
}

bool FiInputController::FindControlId(const FcString& name, u32& id) const
{
    const u32* found = m_names.Find(name);
    if (found == nullptr) {
        return false;
    }
    id = *found;
    return true;
}

FiInputControl* FiInputController::FindControl(const FcString& name) const
{
    u32 id = 0;
    return FindControlId(name, id) ? GetControl(id) : nullptr;
}
