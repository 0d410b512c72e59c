/*
 * Registers the crowd marker class with an empty field list.
 */
#include "track/crowds/qcCrowdItem.h"

FC_DEFINE_CLASS(qcCrowdItem, FiSceneItem, GetGameModule)
{
}
