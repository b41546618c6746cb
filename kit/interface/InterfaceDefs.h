// Constants of the window and view layer: window types, looks, feels and flags, view
// resizing modes and flags, mouse transits, special keys. Plain values, no thread rules.
#pragma once

#include "support/GraphicsDefs.h"
#include "support/SupportDefs.h"

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look {
    B_TITLED_WINDOW_LOOK = 1,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_NO_BORDER_WINDOW_LOOK = 19, // no frame at all: pop-up menus
    B_BORDERED_WINDOW_LOOK = 20,  // no title bar
};

enum window_feel {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1, // blocks input to the application's other windows
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_APP_WINDOW_FEEL = 4, // stays above the application's document windows
    B_FLOATING_ALL_WINDOW_FEEL = 6, // stays above every window: pop-ups
};

enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_AVOID_FRONT = 0x00000080,
    B_AVOID_FOCUS = 0x00002000,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_OUTLINE_RESIZE = 0x00001000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
    // The kit's own dialogs (file panels, alerts): above the application's floating windows,
    // and a dialog of its document window to the window manager.
    B_DIALOG_WINDOW_ = 0x40000000,
};

enum : uint32 { B_CURRENT_WORKSPACE = 0, B_ALL_WORKSPACES = 0xffffffff };

// Resizing modes: how a view follows its parent's edges when the parent is resized. One
// horizontal and one vertical choice are or-ed; a view following both edges of an axis
// stretches on it, a view following only the far edge moves with it.
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = 0x0001,
    B_FOLLOW_RIGHT = 0x0002,
    B_FOLLOW_LEFT_RIGHT = 0x0003,
    B_FOLLOW_H_CENTER = 0x0004,
    B_FOLLOW_TOP = 0x0010,
    B_FOLLOW_BOTTOM = 0x0020,
    B_FOLLOW_TOP_BOTTOM = 0x0030,
    B_FOLLOW_V_CENTER = 0x0040,
    B_FOLLOW_ALL = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
    B_FOLLOW_ALL_SIDES = B_FOLLOW_ALL,
};

// View flags.
enum : uint32 {
    B_WILL_DRAW = 0x20000000,
    B_FULL_UPDATE_ON_RESIZE = 0x80000000,
    B_FRAME_EVENTS = 0x04000000,
    B_NAVIGABLE = 0x02000000,
    B_NAVIGABLE_JUMP = 0x01000000,
    B_PULSE_NEEDED = 0x08000000,
};

// Transit values of MouseMoved.
enum { B_ENTERED_VIEW = 0, B_INSIDE_VIEW, B_EXITED_VIEW, B_OUTSIDE_VIEW };

// SetViewBitmap options.
enum : uint32 { B_TILE_BITMAP_X = 0x1, B_TILE_BITMAP_Y = 0x2, B_TILE_BITMAP = 0x3 };

// A view colour that means "paint no background".
constexpr rgb_color B_TRANSPARENT_COLOR = {77, 77, 77, 0};
constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;

// The first byte of a key's "bytes" for keys that type no character.
enum {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0a,
    B_ENTER = 0x0a,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1b,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10,
};

// The "key" of a B_FUNCTION_KEY press: which function key it was.
enum {
    B_F1_KEY = 0x02,
    B_F2_KEY,
    B_F3_KEY,
    B_F4_KEY,
    B_F5_KEY,
    B_F6_KEY,
    B_F7_KEY,
    B_F8_KEY,
    B_F9_KEY,
    B_F10_KEY,
    B_F11_KEY,
    B_F12_KEY,
};

struct screen_id {
    int32 id;
};
constexpr screen_id B_MAIN_SCREEN_ID = {0};

// Kit-private message codes of the window machinery.
enum : uint32 {
    B_VIEW_UPDATE_ = '_UPD',  // redraw what was invalidated
    B_WINDOW_SHOW_ = '_WSH',  // first frame composed: show the native window
    B_MOUSE_EXITED_ = '_MXW', // the pointer left the window with no button held
};
