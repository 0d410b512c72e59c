/*
 * Pairs each pointer stored with one added reference and each pointer dropped with one release. A
 * release may destroy the resource, so the member is changed beforehand and code run by the
 * release sees the holder's new state.
 */
#include "services/resource/FcResourcePtr.h"

#include "services/resource/FiResource.h"

FcResourcePtr::FcResourcePtr(const FcResourcePtr& other) : m_resource(other.m_resource)
{
    if (m_resource != nullptr) {
        m_resource->AddReference();
    }
}

FcResourcePtr& FcResourcePtr::operator=(const FcResourcePtr& other)
{
    return *this = other.m_resource;
}

FcResourcePtr& FcResourcePtr::operator=(FiResource* resource)
{
    // Assigning the held resource again takes a count of 1 to 2 and back, never to 0.
    if (resource != nullptr) {
        resource->AddReference();
    }
    // Stored before the old one goes: its release may reach this holder.
    FiResource* old = m_resource;
    m_resource = resource;
    if (old != nullptr) {
        old->ReleaseReference();
    }
    return *this;
}

void FcResourcePtr::Release()
{
    FiResource* old = m_resource;
    m_resource = nullptr;
    if (old != nullptr) {
        old->ReleaseReference();
    }
}
