#pragma once

class FcString;
class FiClass;
class qiCameraItem;
class qiProxy;

// Where a shot finds the camera it names: the camera director (the track's
// cameras) and every blade proxy (its own scene's cameras, then the
// director's).
class qiCameraProvider {
public:
    // The camera of that type name, of required_class or a class derived
    // from it (any class when null), fit for target; null when none fits.
    virtual qiCameraItem* FindCamera(const FcString& type_name, FiClass* required_class, qiProxy* target) = 0;

protected:
    qiCameraProvider() = default;
    qiCameraProvider(const qiCameraProvider&) = default;
    qiCameraProvider& operator=(const qiCameraProvider&) = default;
    ~qiCameraProvider() = default;
};
