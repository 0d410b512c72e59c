#pragma once

#include "core/maths/FcVector.h"

#include <string>
#include <vector>

// What a camera showed in each frame of a race: where it stood, where it
// looked (one unit along its view), its up axis and field of view, and the
// followed blade's position and speed.
struct sCameraSample {
    unsigned frame = 0;
    double time = 0.0;
    FcVector eye;
    FcVector target;
    FcVector up;
    float fov = 0.0f;
    FcVector blade;
    float speed = 0.0f;
};

struct sCameraTrace {
    std::string name;
    std::vector<sCameraSample> samples;
};

// One line per sample:
// frame,time,eye_x,eye_y,eye_z,target_x,target_y,target_z,up_x,up_y,up_z,fov,blade_x,blade_y,blade_z,speed
bool WriteCameraTraceCsv(const sCameraTrace& trace, const std::string& path, std::string& error);

// The trace seen from above (x across, z up the picture), for a person to
// look at: on the left the whole race (the blade's path grey, the camera's
// eye coloured from blue to yellow as time passes), on the right the two
// seconds up to the race's middle frame, framed round the blade and the
// eye, with a line from each eye along its view every tenth frame. A cut to
// a new shot is not drawn as a path.
bool WriteCameraTracePng(const sCameraTrace& trace, const std::string& path, std::string& error);
