#include "blades/qcCharacter.h"

FC_DEFINE_CLASS(qcCharacter, FiSkeletonNode, GetGameModule)
{
}
