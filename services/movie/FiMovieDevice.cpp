/*
 * Defines the "FMovie" module and registers the abstract movie device there.
 */
#include "services/movie/FiMovieDevice.h"

FC_DEFINE_MODULE(GetMovieModule, "FMovie")

FC_DEFINE_ABSTRACT_CLASS(FiMovieDevice, FiObject, GetMovieModule)
{
}
