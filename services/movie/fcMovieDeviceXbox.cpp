#include "services/movie/fcMovieDeviceXbox.h"

#include "services/movie/FcMovieDecoder.h"
#include "services/movie/FiMovieScreen.h"
#include "services/movie/fcMovieXbox.h"
#include "services/resource/FiResource.h"

FC_DEFINE_MODULE(GetMovieDeviceXboxModule, "FMovieDeviceXbox")

FC_DEFINE_CLASS(fcMovieDeviceXbox, FiMovieDevice, GetMovieDeviceXboxModule)
{
}

bool fcMovieDeviceXbox::Init()
{
    m_screen = GetMovieScreen();
    return m_screen != nullptr && m_screen->IsOpen();
}

std::string fcMovieDeviceXbox::MoviePath(const FcString& name)
{
    std::string path = std::string("d:\\xbox\\") + name.GetChars() + ".xmv";
    // The disc's names do not depend on case ("videos/Loop" is loop.xmv);
    // the host folder standing in for it keeps them in lower case.
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return path;
}

FiMovie* fcMovieDeviceXbox::OpenMovie(const FcString& name, bool openFlag)
{
    std::string error;
    bool missing = false;
    const std::string path = MoviePath(name);
    FcMovieDecoder* decoder = FcMovieDecoder::Open(path, openFlag ? kOptionsOpen : kOptionsPlain, error, &missing);
    if (decoder == nullptr) {
        // The queue passes over a film that does not open; one that is there
        // but cannot be played is said, with why.
        if (!missing) {
            WarnContentUnusable(path.c_str(), "damaged", error.c_str());
        }
        return nullptr;
    }
    fcMovieXbox* movie = fcMovieXbox::Create();
    if (movie == nullptr) {
        delete decoder;
        return nullptr;
    }
    if (!movie->Attach(decoder)) {
        movie->Destroy();
        return nullptr;
    }
    return movie;
}
