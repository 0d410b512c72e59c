/*
 * Registers the sound marker's three fields so object files can fill them.
 */
#include "track/qcAmbientSoundItem.h"

FC_DEFINE_CLASS(qcAmbientSoundItem, FiSceneItem, GetGameModule)
{
    FC_FIELD(sound_name);
    FC_FIELD(bank_name);
    FC_FIELD(range);
}
