/*
 * Ties a particle field's registration to the item's lifetime: PostLoad or the copy constructor
 * creates the field, Update moves it, and the destructor unregisters it before freeing it. An item
 * without a field skips these steps.
 */
#include "scene/items/FcParticleFieldItem.h"

#include "graphics/particles/FcParticleField.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcParticleFieldItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(group_tag);
    FC_FIELD(settings_file);
}

FcParticleFieldItem::FcParticleFieldItem(const FcParticleFieldItem& other)
    : FiSceneItem(other), group_tag(other.group_tag), settings_file(other.settings_file)
{
    // A source without a field gives a copy without one, which still counts as whole.
    if (other.m_field == nullptr) {
        return;
    }
    m_field = new (std::nothrow) FcParticleField();
    // After a failed copy the pointer must return to null, or the destructor would free the field
    // a second time.
    if (m_field != nullptr && !m_field->RegisterCopy(*other.m_field)) {
        m_field->Unregister();
        delete m_field;
        m_field = nullptr;
    }
    // False only when the source had a field and this item could not get its own.
    m_copiedWhole = m_field != nullptr;
}

FcParticleFieldItem::~FcParticleFieldItem()
{
    if (m_field != nullptr) {
        m_field->Unregister();
        delete m_field;
        m_field = nullptr;
    }
}

void FcParticleFieldItem::PostLoad()
{
    // A field from the copy constructor or an earlier call is kept; replacing it would leak the
    // registered one.
    if (m_field != nullptr) {
        return;
    }
    m_field = new (std::nothrow) FcParticleField();
    if (m_field != nullptr) {
        m_field->Register(group_tag, ComputeWorldTransform(), settings_file);
    }
}

void FcParticleFieldItem::Update(FsSceneUpdateContext* context, float time_step)
{
    if (m_field != nullptr) {
        m_field->SetTransform(*GetTransform());
    }
}
