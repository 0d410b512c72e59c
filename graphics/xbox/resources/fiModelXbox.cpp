/*
 * Keeps a model's surface list and counts in each surface how many list entries hold it. PostLoad,
 * AddSurface and the copy constructor add holders, and the destructor takes them away again, so
 * surfaces put into the list by other means need the same count.
 */
#include "graphics/xbox/resources/fiModelXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiModelXbox, FiModel, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(surfaces);
    FC_FIELD(radius);
    FC_FIELD(bounding_box);
    FC_FIELD(shader_constant_groups);
}

fiModelXbox::fiModelXbox(const fiModelXbox& other)
    : FiModel(other), radius(other.radius), bounding_box(other.bounding_box),
      shader_constant_groups(other.shader_constant_groups)
{
    surfaces.SetCapacity(other.surfaces.count);
    for (fcSurfaceXbox* s : other.surfaces) {
        // Only an entry that was really stored is counted, because the destructor gives back one
        // holder per entry.
        if (surfaces.Add(s) != nullptr && s != nullptr) {
            ++s->model_holders;
        }
    }
}

fiModelXbox::~fiModelXbox()
{
    for (fcSurfaceXbox* s : surfaces) {
        // A count of 0 is also treated as the last holder, which covers surfaces that were read
        // but never went through PostLoad. With two holders, the first model lowers the count to 1
        // and the second destroys the surface.
        if (s != nullptr && (s->model_holders <= 1)) {
            s->model_holders = 0;
            s->Destroy();
        } else if (s != nullptr) {
            --s->model_holders;
        }
    }
    surfaces.count = 0;
}

void fiModelXbox::PostLoad()
{
    for (fcSurfaceXbox* s : surfaces) {
        if (s != nullptr) {
            ++s->model_holders;
        }
    }
}

bool fiModelXbox::AddSurface(fcSurfaceXbox* surface)
{
    if (surface == nullptr || surfaces.Add(surface) == nullptr) {
        return false;
    }
    ++surface->model_holders;
    return true;
}

bool fiModelXbox::HoldsSurface(const fcSurfaceXbox* surface) const
{
    return IndexOfSurface(surface) != 0xFFFFFFFFu;
}

u32 fiModelXbox::IndexOfSurface(const fcSurfaceXbox* surface) const
{
    // Surfaces are compared by address, and the first match wins; 0xFFFFFFFF means not found.
    for (u32 i = 0; i < surfaces.count; ++i) {
        if (surfaces.items[i] == surface) {
            return i;
        }
    }
    return 0xFFFFFFFFu;
}

void fiModelXbox::GetSurfaces(FsSurfaceListView& view)
{
    // The view spans the whole list: three surfaces give count 3, start 0 and end 3.
    view.count = surfaces.count;
    view.start = 0;
    view.end = surfaces.count;
}
