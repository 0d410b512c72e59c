// The local views of a race: layout, cameras and the track's drawing.
#include "client/session/qcClient.h"

void qcClient::UpdateViews(const FsFrameTime&) {}

void qcClient::LayoutViews() {}
