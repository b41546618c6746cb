/*
 * Translates errno values into the kit's status codes. The mapping loses detail: EACCES and EPERM
 * share one result, and a value without a case becomes B_IO_ERROR. Zero gives B_OK, so pass errno
 * only after a call that sets it has failed.
 */
#include "support/SupportDefs.h"

#include <cerrno>

int32_t status_from_errno(int err) {
    switch (err) {
    case 0:
        return B_OK;
    case ENOMEM:
        return B_NO_MEMORY;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENOSPC:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EINVAL:
        return B_BAD_VALUE;
    case ENAMETOOLONG:
        return B_NAME_IN_USE;
    case EINTR:
        return B_INTERRUPTED;
    default:
        return B_IO_ERROR;
    }
}
