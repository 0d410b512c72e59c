#pragma once

// Scene items are render contexts of the graphics layer's one interface.
#include "graphics/interfaces/FiRenderContext.h"
