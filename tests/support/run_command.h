// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a command to its end with standard input from /dev/null, and returns
// what it wrote on standard output and standard error and how it ended.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qsl::test {

struct CommandResult {
    int status = -1;  // the exit status; -1 when killed by a signal
    std::string out, err;
};

// execv does not search PATH, so argv[0] must be a path. A failed setup or exec in the child shows
// as status 127.
inline CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workDir = ".") {
    int outPipe[2], errPipe[2];
    // Close-on-exec drops the original pipe ends at the exec; the copies made by dup2 on 1 and 2
    // stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
            ::chdir(workDir.c_str()) != 0)
            ::_exit(127);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    CommandResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Both pipes are read in turn as data comes: draining one to its end first could hang on a
    // command that has filled the other.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // poll skips a negative descriptor and reports 0 for it. A hang-up without data also
            // gets through to the read, which then returns 0 and closes that side.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting comes after both ends of file, so no unread output can hold the command up.
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qsl::test
