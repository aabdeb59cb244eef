/*
 * Redirects descriptor 2 to /dev/null for the object's lifetime, then restores it from a saved
 * duplicate.
 */
#include "platform/sdl/quiet_stderr.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tessery {

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
        return;
    }
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (saved_ >= 0) {
            close(saved_);
        }
        // Tells the destructor that nothing was redirected, so it restores nothing.
        saved_ = -1;
    }
    close(null);
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) {
        return;
    }
    // Text still buffered must drain into /dev/null before the descriptor changes back.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

} // namespace tessery
