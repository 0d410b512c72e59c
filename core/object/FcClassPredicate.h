#pragma once

#include "core/CoreTypes.h"

class FcModule;
class FiClass;

// A test on class objects, for walking the class list with FcClassIterator.
class FcClassPredicate {
public:
    virtual ~FcClassPredicate() = default;
    virtual bool Matches(const FiClass* c) const = 0;
};

// Classes related to a base class.
class FcClassRelationPredicate : public FcClassPredicate {
public:
    static constexpr u32 kDerived = 0;        // strictly derives from the base
    static constexpr u32 kChild = 1;          // the base is its parent
    static constexpr u32 kSelfOrDerived = 2;  // the base itself, or derives from it

    FcClassRelationPredicate(const FiClass* base, u32 kind) : m_base(base), m_kind(kind) {}
    bool Matches(const FiClass* c) const override;

private:
    const FiClass* m_base;
    u32 m_kind;
};

// Classes registered by a module.
class FcModuleClassPredicate : public FcClassPredicate {
public:
    explicit FcModuleClassPredicate(const FcModule* module) : m_module(module) {}
    bool Matches(const FiClass* c) const override;

private:
    const FcModule* m_module;
};
