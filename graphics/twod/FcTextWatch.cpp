/*
 * Holds the one current text watch as an unowned pointer that Set swaps.
 */
#include "graphics/twod/FcTextWatch.h"

namespace {

FcTextWatch* s_watch = nullptr;

}  // namespace

FcTextWatch* FcTextWatch::Get()
{
    return s_watch;
}

FcTextWatch* FcTextWatch::Set(FcTextWatch* watch)
{
    FcTextWatch* previous = s_watch;
    s_watch = watch;
    return previous;
}
