// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "loggers/logger_failure.h"

namespace qsl::loggers {

// Opens the file once and makes each check on that descriptor, so the file checked is the file
// read, even if the path changes meanwhile. Each failure after the open closes the descriptor
// before it throws.
std::string ReadPasswordFile(const std::string& path) {
    const auto fail = [&](const std::string& cause) { return LoggerFailure(path + ": " + cause); };
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, as the type is checked
    // only afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fail(std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw fail("not a plain file");
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw fail("readable by others (chmod 600 " + path + ")");
    }
    constexpr std::size_t kMost = 4096;  // more is no password
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Kept because close may change errno.
            const int error = errno;
            ::close(fd);
            throw fail(std::strerror(error));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kMost) {
            ::close(fd);
            throw fail("too long for a password");
        }
    }
    ::close(fd);
    // Cuts at either character, so "abc\r\n" gives "abc"; an empty file gives an empty password.
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace qsl::loggers
