/*
 * Holds the one global movie screen pointer, null until SetMovieScreen installs one, and never
 * deletes it.
 */
#include "services/movie/FiMovieScreen.h"

namespace {

FiMovieScreen*& GlobalMovieScreen()
{
    static FiMovieScreen* screen = nullptr;
    return screen;
}

} // namespace

FiMovieScreen* GetMovieScreen()
{
    return GlobalMovieScreen();
}

void SetMovieScreen(FiMovieScreen* screen)
{
    GlobalMovieScreen() = screen;
}
