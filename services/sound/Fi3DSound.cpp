/*
 * Defines the abstract 3D sound's class entry in the sound module.
 */
#include "services/sound/Fi3DSound.h"

#include "services/sound/FiSoundDevice.h"

FC_DEFINE_ABSTRACT_CLASS(Fi3DSound, FiObject, GetSoundModule)
{
}
