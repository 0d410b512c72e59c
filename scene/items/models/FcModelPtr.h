#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiModel;
class FiOutputArchive;

// A counted hold on one shared model (or on none): storing a model takes a
// reference on it before the one held is released, so storing the held model
// again keeps it alive; copies hold references of their own and the
// destructor releases. Its archive form is the plain object reference of
// class FiModel, so a member of this type stores like a model pointer.
class FcModelPtr {
public:
    FcModelPtr() = default;
    explicit FcModelPtr(FiModel* model) { Set(model); }
    FcModelPtr(const FcModelPtr& other) { Set(other.m_model); }
    FcModelPtr& operator=(const FcModelPtr& other)
    {
        Set(other.m_model);
        return *this;
    }
    FcModelPtr& operator=(FiModel* model)
    {
        Set(model);
        return *this;
    }
    ~FcModelPtr() { Set(nullptr); }

    FiModel* Get() const { return m_model; }
    FiModel* operator->() const { return m_model; }
    explicit operator bool() const { return m_model != nullptr; }

    void Set(FiModel* model);
    // Lets go of the model while an object load that is being undone owns it
    // (its scope destroys it): the reference is dropped without a release.
    // Any other model is released as usual.
    void Abandon();

    // One model reference taken or let go of in the same way, for holders of
    // many (model lists).
    static void Hold(FiModel* model);
    static void Release(FiModel* model);
    static void Abandon(FiModel* model);

private:
    FiModel* m_model = nullptr;
};

// Value form: the reference alone (FiArchive::Object with FiModel's class).
FiOutputArchive& Write(FiOutputArchive& archive, const FcModelPtr& model);
// Reads the reference and holds it; a reference that is no model reads as
// none. While a load is being undone (ClearsFields) the held model is
// abandoned instead.
FiInputArchive& Read(FiInputArchive& archive, FcModelPtr& model);
