#pragma once

#include "services/sound/FiListener.h"

// The console's listener: joins the current sound device's listeners when
// made and leaves them when destroyed (the last one takes its place).
class fcListenerXbox : public FiListener {
    FC_DECLARE_CLASS(fcListenerXbox);

public:
    fcListenerXbox();
    ~fcListenerXbox() override;
    fcListenerXbox(const fcListenerXbox&) = delete;

    // The orientation is kept transposed.
    void Set(const FcVector& p, const FcVector& v, const FcMatrix3x3& orientation) override;

    FcVector position;
    FcVector velocity;
    FcMatrix3x3 orientation;
};
