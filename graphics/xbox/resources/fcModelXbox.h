/*
 * Declares a pooled model class that adds no fields of its own to fiModelXbox and copies by the
 * default constructor.
 */
#pragma once

#include "graphics/xbox/resources/PooledClass.h"
#include "graphics/xbox/resources/fiModelXbox.h"

// A rigid model.
class fcModelXbox : public fiModelXbox {
    FC_DECLARE_CLASS(fcModelXbox);
    QV_POOLED_CLASS(fcModelXbox);

public:
    fcModelXbox() = default;
    fcModelXbox(const fcModelXbox& other) = default;
};
