/*
 * Defines tsBareScreen on top of qcScreenBase, in the game module, with an empty body.
 */
#include "tests/screens/BareScreen.h"

FC_DEFINE_CLASS(tsBareScreen, qcScreenBase, GetGameModule) {}
