/*
 * Defines the abstract listener's class entry in the sound module.
 */
#include "services/sound/FiListener.h"

#include "services/sound/FiSoundDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiListener, FiObject, GetSoundModule)
{
}
