/*
 * Tests a class for its relation to a base or for its module; a null class never matches.
 */
#include "core/object/FcClassPredicate.h"

#include "core/object/FiClass.h"

bool FcClassRelationPredicate::Matches(const FiClass* c) const
{
    if (c == nullptr) {
        return false;
    }
    switch (m_kind) {
    case kDerived:
        return c->IsDerivedFrom(m_base);
    case kChild:
        // A null base would otherwise match every class without a parent.
        return m_base != nullptr && c->GetParent() == m_base;
    case kSelfOrDerived:
        return m_base != nullptr && (c == m_base || c->IsDerivedFrom(m_base));
    default:
        return false;
    }
}

bool FcModuleClassPredicate::Matches(const FiClass* c) const
{
    return c != nullptr && c->GetModule() == m_module;
}
