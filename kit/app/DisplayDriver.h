// The hook by which the application's Run gives the main thread to the display backend,
// without the backend knowing the application class.
#pragma once

namespace BPrivate {

// The display backend takes the main thread while the application runs. Run() calls
// RunDisplay, which must return once AppLoopEnded has been called (from the app's thread).
struct DisplayDriver {
    virtual ~DisplayDriver() = default;
    virtual void RunDisplay() = 0;
    virtual void AppLoopEnded() = 0;
};
void SetDisplayDriver(DisplayDriver* driver); // any thread
DisplayDriver* GetDisplayDriver();

} // namespace BPrivate
