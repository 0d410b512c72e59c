#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

class qiMenuAction;

// One row of a list menu.
struct qsListMenuRow {
    FcString label;                 // text key
    qiMenuAction* action = nullptr; // not owned
    float row_x = 0.0f;
    bool disabled = true;
};

// A vertical column of text rows with one selected: up and down move the
// selection with wrap-around over the rows that are not disabled, accept
// runs the selected row's action on the owning screen. The rows slide in
// from the right one after the other as the screen fades in.
class qcBasicListMenuWidget : public qiWidget {
    FC_DECLARE_ABSTRACT_CLASS(qcBasicListMenuWidget);

public:
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, const FsInputControlState* record) override;
    bool OnAccept(int controller, const FsInputControlState* record) override;
    bool OnBack(int controller, const FsInputControlState* record) override;

    virtual void AddRow(const FcString& label, qiMenuAction* action, bool disabled);
    // The first row of that label; false and no change when none has it.
    bool SelectRowByLabel(const FcString& label);
    // The first row that is not disabled; false and no change when none.
    bool SelectFirstEnabledRow();

    u32 selected = 0;
    FcArray<qsListMenuRow> rows;

protected:
    qcBasicListMenuWidget();
    qcBasicListMenuWidget(const qcBasicListMenuWidget&) = default;
    // One step at a time, at most once round the ring; true.
    bool Move(bool up);
};
