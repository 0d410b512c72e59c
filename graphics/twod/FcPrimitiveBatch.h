#pragma once

#include "core/containers/FcArray.h"
#include "graphics/interfaces/FsPrimitiveList.h"

class FcTransform;
class FiTextureImage;
struct FsTexture;
struct FsViewport;

// The one batch of immediate screen drawing that menus, the HUD and the
// loading screen draw their quads, bars, frames and lines with. A caller
// opens a 2D section (Begin), describes each list (SetState), adds its
// vertices with the current colour and texture coordinate, draws the list as
// one call of the application's graphics device (Flush), and closes the
// section (End). Callers work on the members directly, so they are public.
//
// Without a graphics device Begin and Flush draw nothing.
class FcPrimitiveBatch {
public:
    static constexpr u32 kInitialVertices = 1024;

    // The batch; the first call takes its storage (Init).
    static FcPrimitiveBatch& Get();
    // Whether Get has run, for callers that only draw when the batch exists.
    static bool Exists();

    // No texture, state 0, kind 0, no vertices; storage for 1024 vertices.
    void Init();
    // Opens a 2D section over the viewport, the transform applied to the
    // vertices (the identity for plain screen drawing): coordinates in
    // pixels from the viewport's top-left corner, y downwards. Without a
    // device nothing changes.
    void Begin(const FsViewport& viewport, const FcTransform& transform);
    // Starts a new list: a non-null texture is held (the new reference taken
    // before the old one goes) with sampling flags 0; null draws untextured
    // while the holder keeps its texture. The vertices are emptied.
    void SetState(u32 cullMode, FiTextureImage* texture, u16 primitiveKind, u32 blendMode);
    void SetColour(float r, float g, float b, float a);
    void SetTexCoord(float u, float v);
    // Appends {x, y, z, colour, texture coordinate} and returns it. When the
    // storage cannot grow the vertex is dropped: the answer is a scratch
    // vertex that is never drawn.
    FsPrimitiveVertex* AddVertex(float x, float y, float z);
    // Draws the open list (its vertices stay until the next SetState).
    void Flush();
    // Closes the section.
    void End();

    // The texture holder shared by every list: one reference on the last
    // non-null texture given to SetState, sampling flags 0.
    static FsTexture& GetTextureHolder();

    u32 begun = 0;
    u8 in_primitive = 0;
    float colour[4] = {};
    float texcoord[2] = {};
    FsPrimitiveList list;
    FcArray<FsPrimitiveVertex> vertex_array;

private:
    FcPrimitiveBatch() = default;
    FsPrimitiveVertex m_dropped;
};
