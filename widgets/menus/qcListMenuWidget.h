#pragma once

#include "widgets/menus/qcBasicListMenuWidget.h"

// The list menu that can be created by name.
class qcListMenuWidget : public qcBasicListMenuWidget {
    FC_DECLARE_CLASS(qcListMenuWidget);

public:
    qcListMenuWidget() = default;
    qcListMenuWidget(const qcListMenuWidget&) = default;
};
