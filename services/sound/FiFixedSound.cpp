/*
 * Defines the abstract fixed sound's class entry in the sound module.
 */
#include "services/sound/FiFixedSound.h"

#include "services/sound/FiSoundDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiFixedSound, FiObject, GetSoundModule)
{
}
