// FcChannel::Resolve: the record lives with its field type in the engine
// core, which knows nothing of channels items; reading it is the scene
// graph's business.
#include "core/object/fields/FcChannel.h"

#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FsSceneUpdateContext.h"

void FcChannel::Resolve(const FsSceneUpdateContext& context)
{
    if (context.p_channels != nullptr) {
        value = context.p_channels->GetChannelValue(crc);
    }
}
