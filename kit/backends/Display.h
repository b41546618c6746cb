// The one seam between the kit and a window system. A display owns native windows (buffers
// on the headless display), shows what a window presents from its 32-bit back buffer, sets
// cursors, knows the screen, and turns the user's input into messages posted to the window's
// looper (so input to a window that has gone away is dropped).
//
// Threads: every operation may be called from any thread; a backend that must drive its
// window system from one thread (SDL: the main thread, inside RunDisplay) marshals the
// request there and returns without waiting. No operation takes a looper's lock, so a window
// may call them while it holds its own.
//
// Input messages, posted to the window's looper, in window coordinates:
//   B_MOUSE_DOWN / B_MOUSE_UP / B_MOUSE_MOVED: "where" (point), "screen_where" (point),
//       "buttons" (int32, state after the event), "modifiers" (int32), "clicks" (int32, down
//       only), "when" (int64)
//   B_MOUSE_EXITED_: the pointer left the window while no button was held
//   B_MOUSE_WHEEL_CHANGED: "be:wheel_delta_x", "be:wheel_delta_y" (float, notches; y positive
//       towards the user, x to the right), "modifiers" (int32)
//   B_KEY_DOWN / B_KEY_UP: "bytes" (string, UTF-8 or one special-key code of InterfaceDefs.h),
//       "key" (int32, backend key code; B_F1_KEY .. B_F12_KEY for B_FUNCTION_KEY),
//       "modifiers" (int32), "raw_char" (int32)
//   B_WINDOW_RESIZED: "width", "height" (float: the new bounds' right and bottom)
//   B_WINDOW_MOVED: "where" (point: the content's new top-left corner on the screen)
//   B_WINDOW_ACTIVATED: "active" (bool)
//   B_QUIT_REQUESTED: the close box was clicked
//   B_SIMPLE_DATA: one per drop: "refs" (entry_ref) for each file dropped, "where" (point)
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DisplayDriver.h"
#include "app/Message.h"
#include "interface/InterfaceDefs.h"
#include "support/PixelBuffer.h"
#include "support/Rect.h"

namespace BPrivate {

// What a native window is made with. frame is the content area in screen coordinates.
struct NativeWindowSpec {
    BRect frame;
    std::string title;
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    int32 looperToken = 0; // where input goes
};

// One form of what is on a clipboard: its MIME type and its bytes.
struct ClipboardItem {
    std::string type;
    std::string bytes;
};
typedef std::vector<ClipboardItem> ClipboardItems;
// What a read of the clipboard gives: as ReadClipboard's status, items and serial.
typedef std::function<void(status_t status, ClipboardItems items, uint64 serial)> ClipboardReply;
extern const char kClipboardText[]; // "text/plain": UTF-8
// The first item of the type, or null.
const ClipboardItem* clipboard_item(const ClipboardItems& items, const std::string& type);
// The items of those types, in the order of types: what a read of an offer gives.
ClipboardItems clipboard_items_of(const ClipboardItems& items,
                                  const std::vector<std::string>& types);

// A 16 × 16 cursor as ready pixels: B, G, R, A bytes per pixel, rows top to bottom.
struct CursorImage {
    uint8 pixels[16 * 16 * 4];
    int32 hotX = 0, hotY = 0;
};

class Display : public DisplayDriver {
public:
    // Creates a hidden native window and returns its id (> 0).
    virtual int32 CreateWindow(const NativeWindowSpec& spec) = 0;
    virtual void DestroyWindow(int32 id) = 0;
    virtual void ShowWindow(int32 id, bool show) = 0;
    virtual void ActivateWindow(int32 id) = 0;
    virtual void SetTitle(int32 id, const char* title) = 0;
    // frame: content area in screen coordinates.
    virtual void MoveWindow(int32 id, BPoint leftTop) = 0;
    virtual void ResizeWindow(int32 id, int32 width, int32 height) = 0; // in units
    virtual void SetSizeLimits(int32 id, int32 minW, int32 maxW, int32 minH, int32 maxH) = 0;
    // Copies the rectangles (buffer pixels, inclusive) of a window's back buffer to the
    // screen. The pixels are copied before the call returns; the buffer stays the caller's.
    virtual void Present(int32 id, const PixelBuffer& buffer, const BRect* rects, int32 count) = 0;
    // The cursor shown while the pointer is over the window; nullptr: the system default.
    virtual void SetCursor(int32 id, const CursorImage* cursor) = 0;
    virtual BRect ScreenFrame() = 0;
    // The scale (1–4) the whole user interface is drawn at: window geometry, the screen's
    // frame and input are in units of that many screen pixels each way, which the display
    // converts; back buffers are presented in screen pixels, as large as that makes them.
    virtual int32 Scale() const { return 1; }
    // True when every motion of the pointer reaches the window as its own message, so a
    // tracking loop must see them one by one (headless); false when motions may be merged.
    virtual bool DeliversEveryMotion() const = 0;
    // Whether the calling thread is the one that drives the window system.
    virtual bool IsDisplayThread() const = 0;
    // The window a dialog belongs to (the window manager keeps it above that one), for a
    // dialog shown from then on; 0: the document window in front. Displays without window
    // managers ignore it.
    virtual void SetParent(int32 id, int32 parentId) { (void)id, (void)parentId; }
    // The clipboard (primary false) and the X primary selection (true): data under MIME
    // types, "text/plain" being UTF-8 text. A display that has neither keeps them in the
    // process, as the headless one does.
    //
    // SetClipboard offers the items from now on and returns the serial (> 0) of this offer.
    virtual uint64 SetClipboard(bool primary, ClipboardItems items);
    // Those of types (most wanted first) the clipboard holds, in that order, into items.
    // *serial: the serial of this process's offer when that still holds (the items are then
    // its own), 0 when another program's. B_OK also when the clipboard is empty;
    // B_TIMED_OUT when the program holding it stopped answering, B_INTERRUPTED when it went
    // away during the transfer; items keeps what arrived before. May wait for another
    // program (never longer than a few seconds without progress), so a caller holds no lock
    // the display's threads take.
    virtual status_t ReadClipboard(bool primary, const std::vector<std::string>& types,
                                   ClipboardItems* items, uint64* serial);
    // The same without waiting for another program: done gets the result once, on a thread
    // of the display's, or at once on the caller's when the answer needs no other program.
    // done may run while the caller holds its own window's lock, so it takes no looper's
    // lock: it posts what it got to the window that asked. This display answers at once.
    virtual void ReadClipboardAsync(bool primary, std::vector<std::string> types,
                                    ClipboardReply done);
    // The text alone: "" when there is none or it could not be read.
    std::string ClipboardText(bool primary);
    void SetClipboardText(const std::string& text, bool primary);

protected:
    // A serial for a new offer, unique in the process.
    static uint64 NextClipboardSerial();

private:
    std::mutex fClipboardLock;
    ClipboardItems fClipboard[2];
    uint64 fClipboardSerial[2] = {0, 0};
};

// Opens the display a program runs on; on failure returns null and sets reason. A program
// chooses it where it starts (backends/Backends.h), before its first window.
typedef std::unique_ptr<Display> (*DisplayOpener)(std::string* reason);
void SetDisplayOpener(DisplayOpener opener);

// The display in use, opened on first call by the chosen opener, on the main thread. When
// none can be opened (or none was chosen), prints "<program>: cannot open a display:
// <reason>" and ends the process with status 1.
Display* display();
// The display if one has been opened, else nullptr (never opens one).
Display* display_if_open();
// Makes display the one in use unless one is open already; returns the one in use.
Display* install_display(std::unique_ptr<Display> display);

// For the backends: a key message as listed above, and typed text cut into the one-character
// strings that go one key-down each.
BMessage key_message(uint32 what, const char* bytes, int32 key, uint32 modifiers);

// The user interface's scale from what the desktop says, each null when unset, in this
// order: POUDRELLE_SCALE (a whole number), GDK_SCALE (a whole number), QT_SCALE_FACTOR
// (rounded), the X server's Xft.dpi resource (96 dpi a unit); the first that gives a number
// of at least 1 decides, limited to 4; 1 when none does.
int32 scale_from(const char* poudrelleScale, const char* gdkScale, const char* qtScaleFactor,
                 const char* xftDpi);
std::vector<std::string> utf8_characters(const char* text);

} // namespace BPrivate
