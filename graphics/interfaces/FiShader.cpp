/*
 * Registers the abstract shader base and sorts a pair of blend factors into the class that picks
 * its render-list pipeline.
 */
#include "graphics/interfaces/FiShader.h"

#include "graphics/interfaces/FiGraphicsDevice.h"
#include "platform/graphics/GraphicsTypes.h"

FC_DEFINE_ABSTRACT_CLASS(FiShader, FiObject, GetGraphicsModule) {}

u32 FiShader::BlendClassOf(u32 sourceBlend, u32 destinationBlend)
{
    if (sourceBlend == platform::BlendOne && destinationBlend == platform::BlendOne) {
        return kBlendAdditive;
    }
    if (sourceBlend == platform::BlendSourceAlpha && destinationBlend == platform::BlendInvSourceAlpha) {
        return kBlendAlpha;
    }
    // Source alpha with ONE also ends here, as neither test matches it.
    return kBlendOpaque;
}
