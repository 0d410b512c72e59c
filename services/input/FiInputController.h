#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "core/object/FcHeapAllocated.h"
#include "core/string/FcString.h"
#include "services/input/FiInputControl.h"
#include "services/network/FsGuid.h"

// A controller: its identity and its controls, found by name (the input
// mapping looks them up as "left-x", "a", "start" ...). The controller owns
// its controls.
class FiInputController : public FcHeapAllocated {
public:
    // Types of GetType.
    static constexpr u32 kTypeGamepad = 3;
    static constexpr u32 kTypeWheel = 5;

    FiInputController();
    // Frees the controls, both arrays and the name table.
    virtual ~FiInputController();
    FiInputController(const FiInputController&) = delete;
    FiInputController& operator=(const FiInputController&) = delete;

    virtual u32 GetType() const = 0;
    virtual const FcString& GetName() const = 0;
    virtual const FsGuid& GetProductGuid() const = 0;
    virtual const FsGuid& GetInstanceGuid() const = 0;
    virtual u32 GetPort() const = 0;
    virtual bool IsConnected() const = 0;
    // a and b from 0 (still) to 1 (full).
    virtual void SetRumble(float a, float b) = 0;
    virtual void SetDeadZone(float deadZone) = 0;

    // The control of a name, or null.
    FiInputControl* FindControl(const FcString& name) const;
    // The id of a name; false when there is none.
    bool FindControlId(const FcString& name, u32& id) const;
    u32 GetControlCount() const { return m_controls.count; }
    FiInputControl* GetControl(u32 id) const { return id < m_controls.count ? m_controls[id] : nullptr; }
    // The word of a control: a digital button's mask.
    u32 GetControlWord(u32 id) const { return id < m_words.count ? m_words[id] : 0; }

protected:
    // Takes the control (its id is the count so far); false, with the
    // control destroyed, when memory runs out.
    bool AddControl(const char* name, FiInputControl* control, u32 word);

private:
    FcMap<FcString, u32> m_names;
    FcArray<FiInputControl*> m_controls;
    FcArray<u32> m_words;
};
