#include "graphics/xbox/renderer/FlarePipeline.h"

FlarePipeline& FlarePipeline::Instance()
{
    static FlarePipeline s_pipeline;
    return s_pipeline;
}
