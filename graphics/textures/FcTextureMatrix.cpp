/*
 * Describes the atlas's fields and turns its two side counts into texture-coordinate rectangles.
 * PostLoad expects the fields to be filled already: it finds a texture by name if the reference is
 * empty, then builds the cells. BeforeSave and AfterSave must run as a pair around a write, and
 * m_textureLoadedByName tells them whether the texture has to be hidden.
 */
#include "graphics/textures/FcTextureMatrix.h"

#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/textures/FtTextureReference.h"

FC_DEFINE_CLASS(FcTextureMatrix, FiObject, GetGraphicsModule)
{
    FC_FIELD(file_name);
    FC_FIELD(cells_x);
    FC_FIELD(cells_y);
    FC_FIELD(folder_override);
    FC_FIELD_AS(p_texture, FtTextureReference);
}

FcString FcTextureMatrix::sTextureFolder;

FcTextureMatrix::FcTextureMatrix()
{
    BuildCells();
}

// m_sourceCellCount takes the source's count rather than that of the new array, so CopiedWhole can
// tell when the cells were not all copied.
FcTextureMatrix::FcTextureMatrix(const FcTextureMatrix& other)
    : FiObject(other),
      file_name(other.file_name),
      cells_x(other.cells_x),
      cells_y(other.cells_y),
      folder_override(other.folder_override),
      p_texture(other.p_texture),
      cells(other.cells),
      m_textureLoadedByName(other.m_textureLoadedByName),
      m_sourceCellCount(other.cells.count)
{
}

void FcTextureMatrix::PostLoad()
{
    if (p_texture.Get() == nullptr) {
        // The two strings are joined as they are, so the folder must end in a slash.
        const FcString name = folder_override ? sTextureFolder + file_name : file_name;
        p_texture = LoadTextureImage(name);
        m_textureLoadedByName = p_texture.Get() != nullptr;
    }
    BuildCells();
}

void FcTextureMatrix::BeforeSave()
{
    if (m_textureLoadedByName) {
        // Held aside with its own reference, so that the texture never runs
        // out of references while the atlas is written.
        m_textureHiddenForSave = p_texture;
        p_texture.Release();
    }
}

void FcTextureMatrix::AfterSave()
{
    // The flag is the one BeforeSave tested, so a texture that was not hidden is left alone.
    if (m_textureLoadedByName) {
        p_texture = m_textureHiddenForSave.Get();
        m_textureHiddenForSave.Release();
    }
}

void FcTextureMatrix::BuildCells()
{
    // The product is taken in 64 bits: two large sides must not wrap round
    // to a small count.
    const u64 wanted = static_cast<u64>(cells_x) * cells_y;
    // In 32 bits, sides of 65536 and 65537 would wrap to 65536 and pass this limit.
    const u32 n = wanted <= kMaxCells ? static_cast<u32>(wanted) : 0;
    if (n > cells.capacity && !cells.SetCapacity(n)) {
        cells.count = 0;
        m_sourceCellCount = 0;
        return;
    }
    cells.count = n;
    m_sourceCellCount = n;
    // Leaving here also keeps a side of 0 out of the divisions below.
    if (n == 0) {
        return;
    }
    const float du = 1.0f / static_cast<float>(cells_x);
    const float dv = 1.0f / static_cast<float>(cells_y);
    for (u32 row = 0; row < cells_y; ++row) {
        for (u32 column = 0; column < cells_x; ++column) {
            sCell& cell = cells[row * cells_x + column];
            cell.u1 = static_cast<float>(column) * du;
            cell.v1 = static_cast<float>(row) * dv;
            // Computed from column + 1 rather than u1 + du, so it equals the next cell's u1
            // exactly. In a 4 by 2 atlas, cell 5 (row 1, column 1) spans u 0.25 to 0.5 and v 0.5
            // to 1.
            cell.u2 = static_cast<float>(column + 1) * du;
            cell.v2 = static_cast<float>(row + 1) * dv;
        }
    }
}

FiTextureImage* FcTextureMatrix::GetTexture() const
{
    return static_cast<FiTextureImage*>(p_texture.Get());
}
