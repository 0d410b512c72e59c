#include "graphics/xbox/renderer/OpaquePipeline.h"

OpaquePipeline& OpaquePipeline::Instance()
{
    static OpaquePipeline s_pipeline;
    return s_pipeline;
}
