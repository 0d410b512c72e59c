#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;
class FiResource;

// A holder of one reference to a resource (or of nothing). Assigning takes a
// reference on the new resource before the old one is released, so
// assigning the held resource again keeps it alive. Copies hold references
// of their own; the destructor releases.
class FcResourcePtr {
public:
    FcResourcePtr() = default;
    FcResourcePtr(const FcResourcePtr& other);
    FcResourcePtr& operator=(const FcResourcePtr& other);
    FcResourcePtr& operator=(FiResource* resource);
    ~FcResourcePtr() { Release(); }

    // Gives up the reference; the holder is empty afterwards, so that a
    // later release or the destructor cannot give it up twice.
    void Release();
    FiResource* Get() const { return m_resource; }

private:
    FiResource* m_resource = nullptr;
};
