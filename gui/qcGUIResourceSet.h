#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/fields/FtObjectArray.h"
#include "services/resource/FcResourcePtr.h"
#include "services/resource/FcResourceSet.h"

class FiSceneNode;
class FiShader;

// The GUI's content file "graphics/gui.fab": textures kept while the menus
// run, preloaded preview scenes by slot, the gallery's icons and shaders
// preloaded for three track effects. The media manager takes its contents
// over when the menus are entered and destroys the set at once.
//
// The set holds a reference on every texture and icon; the set read from a
// file owns its scenes and shaders and destroys the non-null ones. A copy
// shares them and never destroys them.
class qcGUIResourceSet : public FiObject {
    FC_DECLARE_CLASS(qcGUIResourceSet);

public:
    qcGUIResourceSet() = default;
    // New references on the textures and icons; the same scene and shader
    // pointers, not owned.
    qcGUIResourceSet(const qcGUIResourceSet& other);
    ~qcGUIResourceSet() override;

    bool OwnsObjects() const { return m_ownsObjects; }

    FcArray<FcResourcePtr> textures;
    FcPOD32Array<FiSceneNode*> models;
    FcArray<FcResourcePtr> gallery_icons;
    FcPOD32Array<FiShader*> shaders;

private:
    bool m_ownsObjects = true;
};
