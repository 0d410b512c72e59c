#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsTypes.h"

struct fsVertices;

// The vertex data bound last on each of the device's 16 streams. A bind
// reaches the platform only when the stream shows other data.
class fcStreamCache {
public:
    static fcStreamCache& Get();

    // Binds the vertices on the stream unless they are there already; true
    // when something was sent.
    bool Bind(u32 stream, const fsVertices* vertices);
    // Unbinds the stream when it shows something.
    void Unbind(u32 stream);
    // Unbinds every stream that shows these vertices; true when one did.
    bool UnbindAll(const fsVertices* vertices);
    // Forgets every binding without sending anything (the device went).
    void Forget();

    const fsVertices* GetBound(u32 stream) const { return stream < platform::kVertexStreams ? m_bound[stream] : nullptr; }

private:
    fcStreamCache() = default;
    const fsVertices* m_bound[platform::kVertexStreams] = {};
};
