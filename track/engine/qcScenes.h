#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class FiSceneNode;

// A list of scenes read from an object file; it does not own them.
class qcScenes : public FiObject {
    FC_DECLARE_CLASS(qcScenes);

public:
    qcScenes();
    // The same scene references: the scenes themselves are shared.
    qcScenes(const qcScenes& other);

    FcPOD32Array<FiSceneNode*> scenes;
};
