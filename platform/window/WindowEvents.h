#pragma once

namespace platform {

// The message pump of the program's window. The window itself is the
// graphics layer's (an SDL2 window); this reads what its system sends the
// program: once the window is closed (or a quit was posted), the program is
// asked to end. Without a window there is nothing to read.

// False once the program has been asked to end; true to keep running.
bool PumpWindowEvents();
// Asks the program to end, as closing its window does.
void PostQuitRequest();
// Forgets a quit request (tests).
void ClearQuitRequest();

// Whether the window, when it is made, covers the whole screen (the game's
// "fullscreen" launch argument); windowed by default.
void RequestFullScreen(bool fullScreen);
bool IsFullScreenRequested();

// The size of the picture the player asked for (the window's, or the
// headless frame's); false, with 640 x 480, when none was asked for.
void RequestWindowSize(unsigned width, unsigned height);
bool GetRequestedWindowSize(unsigned& width, unsigned& height);

} // namespace platform
