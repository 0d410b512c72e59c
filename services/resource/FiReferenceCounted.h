#pragma once

#include "core/CoreTypes.h"

// An object shared by reference count: holders add and release references,
// and whoever releases the last one calls OnUnreferenced, which decides what
// becomes of the object. The count starts at 0.
class FiReferenceCounted {
public:
    virtual ~FiReferenceCounted() = default;
    virtual void OnUnreferenced() = 0;

    void AddReference() { ++m_referenceCount; }
    // One reference less; OnUnreferenced when that was the last. A release
    // without a reference changes nothing.
    void ReleaseReference()
    {
        if (m_referenceCount > 0 && --m_referenceCount == 0) {
            OnUnreferenced();
        }
    }
    s32 GetReferenceCount() const { return m_referenceCount; }

protected:
    FiReferenceCounted() = default;
    FiReferenceCounted(const FiReferenceCounted&) : m_referenceCount(0) {}
    FiReferenceCounted& operator=(const FiReferenceCounted&) { return *this; }

private:
    s32 m_referenceCount = 0;
};
