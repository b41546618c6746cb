// Where a program chooses the backends it runs on: its main, or a test's set-up, calls these
// before its first window or sound. Nothing above the backends picks one: a program that
// chose no display and asks for one is told it cannot open a display, and a sound player
// with no sound output fails to start.
#pragma once

namespace BPrivate {

class HeadlessDisplay;

// The display opened on first use is SDL's (on the main thread, when the application runs).
void UseSdlDisplay();
// Makes the headless display the one in use at once and returns it; calling again returns
// the same display; null if another display is open already.
HeadlessDisplay* UseHeadlessDisplay();
// Sound players play through SDL's audio subsystem.
void UseSdlSoundOutput();

// The desktop program: SDL's display and SDL's sound output.
inline void UseDesktopBackends() {
    UseSdlDisplay();
    UseSdlSoundOutput();
}

} // namespace BPrivate
