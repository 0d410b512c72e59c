/*
 * Keeps a listener in the current device's list from construction to destruction, so that
 * AssignVoices sees it without being told; made without a device, it joins none.
 */
#include "services/sound/fcListenerXbox.h"

#include "services/sound/fcSoundDeviceXbox.h"

FC_DEFINE_CLASS(fcListenerXbox, FiListener, GetSoundDeviceXboxModule)
{
}

fcListenerXbox::fcListenerXbox()
{
    if (fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent()) {
        device->GetListeners().Add(this);
    }
}

fcListenerXbox::~fcListenerXbox()
{
    if (fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent()) {
        FcArray<fcListenerXbox*>& list = device->GetListeners();
        for (u32 i = 0; i < list.count; ++i) {
            if (list[i] == this) {
                RemoveSwapAt(list, i);
                break;
            }
        }
    }
}

void fcListenerXbox::Set(const FcVector& p, const FcVector& v, const FcMatrix3x3& m)
{
    position = p;
    velocity = v;
    orientation = m;
    // A row given as (1, 2, 3) becomes a column, the layout that AssignVoices multiplies by.
    orientation.Transpose();
}
