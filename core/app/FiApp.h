#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"

// The interface of an application object: the class that the program entry
// finds in the class registry, creates, runs and destroys (AppRunner.h).
// Registered as "FiApp" in module "FApp"; it has no factory.
class FiApp : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiApp);

    // Runs the application to its end with the program's launch arguments
    // (without the program's own name) and returns its result.
    virtual s32 Run(const FcArray<FcString>& args) = 0;
    // Whether this application claims the program entry when several
    // application classes are registered.
    virtual bool IsMainApplication() const = 0;
};

// "FApp".
FcModule* GetAppModule();
