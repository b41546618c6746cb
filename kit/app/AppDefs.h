// Message codes the kit itself sends or understands.
#pragma once

#include "support/SupportDefs.h"

enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_LOOPER_REQUEST = '_LRQ', // a request posted with BLooper::PostRequest
    B_ABOUT_REQUESTED = '_ABR',
    B_READY_TO_RUN = '_RTR',
    B_APP_ACTIVATED = '_ACT',
    B_REFS_RECEIVED = '_RRC',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_WHEEL_CHANGED = '_MWC', // "be:wheel_delta_y": notches, positive towards the user
    B_WINDOW_ACTIVATED = '_WAC',
    B_WINDOW_RESIZED = '_WRS',
    B_WINDOW_MOVED = '_WMV',
    B_SIMPLE_DATA = 'DATA',
    B_CANCEL = '_CNC',
    B_PULSE = '_PUL',
};

enum {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// Modifier keys. The platform's menu command key is Ctrl on Linux.
enum {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002,
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_OPTION_KEY = 0x00000040,
    B_MENU_KEY = 0x00000080,
};
