#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "services/resource/FcResourcePtr.h"

class FiTextureImage;

// A texture atlas: a texture cut into cells_x by cells_y equal cells, whose
// texture-coordinate rectangles the particle renderables take as animation
// frames and variants. The cells are derived from cells_x and cells_y
// (BuildCells), never stored. An atlas owns its cells and one reference to
// its texture.
class FcTextureMatrix : public FiObject {
    FC_DECLARE_CLASS(FcTextureMatrix);

public:
    // One cell: top-left (u1, v1) and bottom-right (u2, v2) texture
    // coordinates. Cell index = row x cells_x + column.
    struct sCell {
        float u1 = 0.0f;
        float v1 = 0.0f;
        float u2 = 0.0f;
        float v2 = 0.0f;
    };

    // More cells than this are never built: an atlas that asks for more has
    // none, as one with a side of 0 has.
    static constexpr u32 kMaxCells = 65536;

    // One cell over the whole texture.
    FcTextureMatrix();
    // The same texture (one more reference) and its own copy of the cells.
    FcTextureMatrix(const FcTextureMatrix& other);

    // Loads the texture when the file gave none, then builds the cells.
    void PostLoad() override;
    // A texture that PostLoad loaded by name is left out of what is saved,
    // so that the atlas saves as it was read.
    void BeforeSave() override;
    void AfterSave() override;

    // Recomputes the cells from cells_x and cells_y: the array grows to the
    // count (it never shrinks) and the rectangles tile the texture edge to
    // edge. The count is 0 for a side of 0, beyond kMaxCells, or when the
    // cells cannot be had.
    void BuildCells();

    FiTextureImage* GetTexture() const;
    bool CopiedWhole() const { return cells.count == m_sourceCellCount; }

    // Set to "graphics/sfx/tracks/<track>/textures/" when a track loads:
    // atlases with folder_override take their texture from there.
    static FcString sTextureFolder;

    FcString file_name;
    u32 cells_x = 1;
    u32 cells_y = 1;
    bool folder_override = false;
    FcResourcePtr p_texture;

    // Not reflected.
    FcArray<sCell> cells;

private:
    bool m_textureLoadedByName = false;
    FcResourcePtr m_textureHiddenForSave;
    u32 m_sourceCellCount = 0;
};
