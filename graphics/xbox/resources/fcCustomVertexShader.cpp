/*
 * Runs a vertex program supplied by content. PostLoad caches the instruction count and trims the
 * constants; Apply selects the program together with its input format, then uploads the two
 * colours and the extra constants to their own slots.
 */
#include "graphics/xbox/resources/fcCustomVertexShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/resources/FtResourceReference.h"
#include "graphics/xbox/resources/fcCustomVertexProgram.h"

FC_DEFINE_CLASS(fcCustomVertexShader, fiVertexShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(program, FtResourceReference<fcCustomVertexProgram>);
    FC_FIELD(format);
    FC_FIELD(constants);
    FC_FIELD(diffuse_colour);
    FC_FIELD(luminous_colour);
    FC_FIELD(alpha);
}

fcCustomVertexProgram* fcCustomVertexShader::GetProgram() const
{
    return CastObject<fcCustomVertexProgram>(static_cast<FiObject*>(program.Get()));
}

void fcCustomVertexShader::PostLoad()
{
    const fcCustomVertexProgram* p = GetProgram();
    m_instructions = p != nullptr ? p->GetInstructions() : 0;
    if (constants.count > kMostConstants) {
        constants.count = kMostConstants;
    }
}

void fcCustomVertexShader::Apply(FiRenderContext*)
{
    if (m_instructions == 0 && GetProgram() != nullptr) {
        // Made by code rather than read: the count is taken now.
        m_instructions = GetProgram()->GetInstructions();
    }
    // A count of 0 stands for a missing program or one that failed the header check. Nothing is
    // selected then, but the constants below are still sent.
    if (const fcCustomVertexProgram* p = GetProgram(); p != nullptr && m_instructions != 0) {
        fcVertexProgramCache::Get().Select(p->data.items, m_instructions, &format);
    }
    // The instance's opacity is not applied to a program of content's own.
    const float diffuse[4] = {diffuse_colour.r, diffuse_colour.g, diffuse_colour.b, alpha};
    SetVertexConstant(kDiffuseSlot, diffuse, 1);
    const float luminous[4] = {luminous_colour.r, luminous_colour.g, luminous_colour.b, 1.0f};
    SetVertexConstant(kLuminousSlot, luminous, 1);
    // Limited again because code may fill the array after PostLoad. The division drops a partial
    // register: 10 floats send 2 registers, and fewer than 4 send none.
    const u32 floats = constants.count < kMostConstants ? constants.count : kMostConstants;
    if (floats >= 4) {
        SetVertexConstant(kCustomSlot, constants.items, floats / 4);
    }
}
