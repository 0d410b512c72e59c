/*
 * Registers the class; its menu behaviour is all inherited from the base.
 */
#include "widgets/menus/qcListMenuWidget.h"

FC_DEFINE_CLASS(qcListMenuWidget, qcBasicListMenuWidget, GetGameModule) {}
