#include "platform/graphics/GlContext.h"

namespace platform {

GlContext::~GlContext() = default;

} // namespace platform
