/*
 * Registers the crowd marker's class with the game module, without any fields.
 */
#include "track/qcCrowdItem.h"

FC_DEFINE_CLASS(qcCrowdItem, FiSceneItem, GetGameModule)
{
}
