/*
 * Turns a player's unsigned view rectangle into the signed viewport form; the view's camera member
 * is not carried over.
 */
#include "gui/qsLocalPlayer.h"

#include "graphics/camera/FsViewport.h"

FsViewport qsLocalPlayer::sView::ToViewport() const
{
    FsViewport out;
    out.x = static_cast<s32>(x);
    out.y = static_cast<s32>(y);
    out.width = static_cast<s32>(width);
    out.height = static_cast<s32>(height);
    out.aspect = aspect;
    out.near = near_distance;
    out.far = far_distance;
    return out;
}
