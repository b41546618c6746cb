/*
 * Translates between errno values and status codes. Both directions search kNamed first and then
 * use an offset from B_POSIX_ERROR_BASE, and system_error_text builds on the way back.
 */
#include "support/SupportDefs.h"

#include <cerrno>
#include <cstring>

namespace {

// The errno values that have a status of their own; every other errno is carried whole.
const struct {
    // Each errno and each status appears once in the table, which is what makes the mapping
    // reversible.
    int err;
    int32_t status;
} kNamed[] = {
    {ENOMEM, B_NO_MEMORY},           {EIO, B_IO_ERROR},
    {EACCES, B_PERMISSION_DENIED},   {ENOENT, B_ENTRY_NOT_FOUND},
    {EEXIST, B_FILE_EXISTS},         {ENOTDIR, B_NOT_A_DIRECTORY},
    {EISDIR, B_IS_A_DIRECTORY},      {ENOSPC, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},     {EINVAL, B_BAD_VALUE},
    {ENAMETOOLONG, B_NAME_TOO_LONG}, {ELOOP, B_LINK_LIMIT},
    {EINTR, B_INTERRUPTED},          {EAGAIN, B_WOULD_BLOCK},
    {ETIMEDOUT, B_TIMED_OUT},
};

const int kLargestErrno = 4095;

} // namespace

int32_t status_from_errno(int err) {
    if (err == 0) return B_OK;
    for (const auto& named : kNamed)
        if (named.err == err) return named.status;
    // The bound keeps the sum inside the range errno_from_status accepts: EPIPE, 32 on Linux,
    // becomes the base plus 32 and comes back as 32.
    if (err < 0 || err > kLargestErrno) return B_IO_ERROR;
    return B_POSIX_ERROR_BASE + err;
}

int errno_from_status(int32_t status) {
    for (const auto& named : kNamed)
        if (named.status == status) return named.err;
    if (status > B_POSIX_ERROR_BASE && status <= B_POSIX_ERROR_BASE + kLargestErrno)
        return status - B_POSIX_ERROR_BASE;
    // B_OK and the kit's own codes, such as B_BAD_TYPE, end here.
    return 0;
}

const char* system_error_text(int32_t status) {
    int err = errno_from_status(status);
    return err ? strerror(err) : nullptr;
}
