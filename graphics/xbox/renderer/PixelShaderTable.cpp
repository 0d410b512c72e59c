#include "graphics/xbox/renderer/PixelShaderTable.h"

#include "graphics/xbox/renderer/RenderStateCache.h"

using platform::CombinerInput;
using platform::CombinerProgram;
using platform::CombinerRegister;

namespace {

CombinerInput Register(CombinerRegister reg, bool alpha)
{
    CombinerInput input;
    input.reg = reg;
    input.alpha = alpha;
    return input;
}

// R0 = A x B in colour and alpha, shown as it is.
CombinerProgram Product(CombinerRegister a, CombinerRegister b)
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a = Register(a, false);
    p.stages[0].colour.b = Register(b, false);
    p.stages[0].colour.ab_output = CombinerRegister::R0;
    p.stages[0].alpha.a = Register(a, true);
    p.stages[0].alpha.b = Register(b, true);
    p.stages[0].alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

} // namespace

PixelShaderTable& PixelShaderTable::Instance()
{
    static PixelShaderTable s_table;
    return s_table;
}

PixelShaderTable::PixelShaderTable()
{
    // One register times "one" (zero inverted) passes it through.
    CombinerProgram diffuse = Product(CombinerRegister::Diffuse, CombinerRegister::Zero);
    diffuse.stages[0].colour.b.mapping = platform::InputMapping::UnsignedInvert;
    diffuse.stages[0].alpha.b.mapping = platform::InputMapping::UnsignedInvert;
    m_programs[kDiffuse] = diffuse;
    m_defined[kDiffuse] = true;
    m_programs[kTextureTimesDiffuse] = Product(CombinerRegister::Texture0, CombinerRegister::Diffuse);
    m_defined[kTextureTimesDiffuse] = true;
}

const CombinerProgram* PixelShaderTable::Get(u32 index) const
{
    return index < kEntries && m_defined[index] ? &m_programs[index] : nullptr;
}

bool PixelShaderTable::Select(u32 index) const
{
    const CombinerProgram* program = Get(index);
    if (program == nullptr) {
        return false;
    }
    RenderStateCache::Instance().SetPixelProgram(program);
    return true;
}
