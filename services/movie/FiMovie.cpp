/*
 * Registers the abstract movie interface with the module of GetMovieModule.
 */
#include "services/movie/FiMovie.h"

#include "services/movie/FiMovieDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiMovie, FiObject, GetMovieModule)
{
}
