// Status codes. Every failure is negative; B_OK is zero.
#pragma once

#include <climits>

enum : int32_t {
    B_OK = 0,
    B_NO_ERROR = 0,
    B_GENERAL_ERROR_BASE = INT_MIN,
    B_ERROR = -1,
    B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0,
    B_IO_ERROR = B_GENERAL_ERROR_BASE + 1,
    B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2,
    B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3,
    B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4,
    B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5,
    B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 6,
    B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7,
    B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 8,
    B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9,
    B_INTERRUPTED = B_GENERAL_ERROR_BASE + 10,
    B_WOULD_BLOCK = B_GENERAL_ERROR_BASE + 11,
    B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15,
    B_NO_INIT = B_GENERAL_ERROR_BASE + 16,
    B_BAD_SEM_ID = B_GENERAL_ERROR_BASE + 0x1000 + 0,
    B_NO_MORE_SEMS = B_GENERAL_ERROR_BASE + 0x1000 + 1,
    B_BAD_THREAD_ID = B_GENERAL_ERROR_BASE + 0x1000 + 0x100,
    B_BAD_PORT_ID = B_GENERAL_ERROR_BASE + 0x1000 + 0x300,
    B_ENTRY_NOT_FOUND = B_GENERAL_ERROR_BASE + 0x6000 + 3,
    B_FILE_EXISTS = B_GENERAL_ERROR_BASE + 0x6000 + 2,
    B_NOT_A_DIRECTORY = B_GENERAL_ERROR_BASE + 0x6000 + 5,
    B_IS_A_DIRECTORY = B_GENERAL_ERROR_BASE + 0x6000 + 9,
    B_DEVICE_FULL = B_GENERAL_ERROR_BASE + 0x6000 + 10,
    B_READ_ONLY_DEVICE = B_GENERAL_ERROR_BASE + 0x6000 + 11,
    B_NAME_TOO_LONG = B_GENERAL_ERROR_BASE + 0x6000 + 4,
    B_LINK_LIMIT = B_GENERAL_ERROR_BASE + 0x6000 + 12,
    B_BAD_DATA = B_GENERAL_ERROR_BASE + 0x6000 + 0x100,
    // A pipe, a device or a socket where a file's contents were to be read.
    B_NOT_A_FILE = B_GENERAL_ERROR_BASE + 0x6000 + 0x101,
    // A pipe to be written that no program has open for reading.
    B_NO_PIPE_READER = B_GENERAL_ERROR_BASE + 0x6000 + 0x102,
    B_MEDIA_NO_HANDLER = B_GENERAL_ERROR_BASE + 0x4000 + 0x100,
    B_MEDIA_BAD_FORMAT = B_GENERAL_ERROR_BASE + 0x4000 + 0x101,
    // A system error with no name of its own here: B_POSIX_ERROR_BASE + errno.
    B_POSIX_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x7000,
};

// Maps errno to the kit's status codes, one status per errno, so the errno can be had back.
int32_t status_from_errno(int err);
// The errno a status stands for, or 0 when it is not a system error.
int errno_from_status(int32_t status);
// The system's own words for a status that is a system error (strerror's text, good until
// the thread's next strerror), or nullptr.
const char* system_error_text(int32_t status);
