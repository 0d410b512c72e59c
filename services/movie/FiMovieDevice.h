#pragma once

#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "services/device/TcDeviceHolder.h"

class FiMovie;

// "FMovie": the module of the movie interfaces.
FcModule* GetMovieModule();

// The engine's movie service: opens full-screen movies, each a FiMovie that
// decodes itself frame by frame and draws its current frame over the
// screen. Made by module name (CreateMovieDevice); the GUI's video queue
// keeps it.
class FiMovieDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiMovieDevice);

public:
    // Whether the screen that movies draw on is open.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // "d:\xbox\" + name + ".xmv"; null when it cannot be opened. The caller
    // owns the movie and ends it with FiObject::Destroy.
    virtual FiMovie* OpenMovie(const FcString& name, bool openFlag) = 0;

protected:
    FiMovieDevice() = default;
    FiMovieDevice(const FiMovieDevice&) = delete;
};

// The movie device of the named module ("FMovieDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiMovieDevice* CreateMovieDevice(const char* moduleName)
{
    return CreateDevice<FiMovieDevice>(moduleName);
}
