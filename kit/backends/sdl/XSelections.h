// The X clipboard and primary selection, owned and read on a connection and a thread of
// their own: SDL's event loop never sees a selection request (so SDL's clipboard never
// fights ours for ownership), and a slow or hung program holding the clipboard keeps only
// the caller waiting, never the display thread. The header names no X type: Xlib's macros
// clash with the kit's names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/Display.h"

namespace BPrivate {

class XSelections {
public:
    // Opens a connection to the X server of $DISPLAY; null when there is none. Call it on
    // the thread that drives SDL, before other threads use Xlib (it sets the error handler
    // for its own connection, handing every other connection's errors on).
    static std::unique_ptr<XSelections> Open();
    ~XSelections();
    XSelections(const XSelections&) = delete;
    XSelections& operator=(const XSelections&) = delete;

    // Takes the selection and offers the items (see Display::SetClipboard); returns at once.
    void Set(bool primary, ClipboardItems items, uint64 serial);
    // As Display::ReadClipboard; waits for the connection's thread, which gives up on a
    // program that has sent nothing for two seconds.
    status_t Read(bool primary, const std::vector<std::string>& types, ClipboardItems* items,
                  uint64* serial);
    // The same without waiting: done runs on the connection's thread when the read ends
    // (never, when the connection closes first).
    void ReadAsync(bool primary, std::vector<std::string> types, ClipboardReply done);

private:
    struct Impl;
    explicit XSelections(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> fImpl;
};

} // namespace BPrivate
