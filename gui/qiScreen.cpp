#include "gui/qiScreen.h"

#include "gui/qiWidget.h"

FC_DEFINE_ABSTRACT_CLASS(qiScreen, FiObject, GetGameModule) {}

qiScreen::~qiScreen()
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
}

void qiScreen::Update(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->Update(dt, state, fade);
    }
}

void qiScreen::PreRender(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->PreRender(dt, state, fade);
    }
}

void qiScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        widget->Render(dt, state, fade);
    }
}

bool qiScreen::OnButtonY(int controller, const FsInputControlState* record)
{
    bool answer = false;
    for (qiWidget* widget : widgets) {
        answer = widget->OnButtonY(controller, record);
    }
    return answer;
}

bool qiScreen::OnButtonX(int controller, const FsInputControlState* record)
{
    bool answer = false;
    for (qiWidget* widget : widgets) {
        answer = widget->OnButtonX(controller, record);
    }
    return answer;
}

bool qiScreen::AddWidget(qiWidget* widget)
{
    if (widget == nullptr || widgets.Add(widget) == nullptr) {
        return false;
    }
    widget->p_screen = this;
    return true;
}
