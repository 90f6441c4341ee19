// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmarks' side of ncurses_peer (bench/console/ncurses_peer.cpp):
// the peer started on a fresh 80 x 25 pty, its commands sent on one pipe
// and its answers read from another, and the bytes it draws for each.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "console/screen.h"
#include "support/pty/pty_program.h"

namespace qsl::bench {

// ncurses_peer on a fresh 80 x 25 pty: each command's bytes on the wire.
class NcursesPeer {
public:
    // The peer `binary` on a terminal of type `term`, measured as `options`
    // say (a fresh launcher's options when none are given).
    NcursesPeer(const char* binary, const char* term, pty::ProgramOptions options = Unmeasured()) {
        int commands[2];
        int answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) return;
        options.program = binary;
        options.term = term;
        options.descriptors = {{commands[0], 3}, {answers[1], 4}};
        peer_.emplace(options);
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        running_ = Wait().has_value();
    }
    ~NcursesPeer() {
        if (running_ && ::write(commands_, "Q", 1) == 1) peer_->WaitExit(std::chrono::seconds(10));
        ::close(commands_);
        ::close(answers_);
    }
    bool running() const { return running_; }
    pty::PtyProgram& program() { return *peer_; }

    // Sends a command (and `typed` to the terminal); the bytes it drew.
    std::optional<std::size_t> Command(const std::string& command, const std::string& typed = {}) {
        if (!running_) return std::nullopt;
        if (::write(commands_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            return std::nullopt;
        const std::size_t from = peer_->output().size();
        peer_->Send(typed);
        return Wait(from);
    }

    static std::string Cells(const Screen& screen) {
        std::string cells = "F";
        for (int row = 1; row <= kRows; ++row)
            for (int column = 1; column <= kColumns; ++column) {
                cells.push_back(static_cast<char>(screen.At(row, column).ch));
                cells.push_back(static_cast<char>(screen.At(row, column).attr));
            }
        return cells;
    }

    // Sends the command alone and waits for its answer: false if none came.
    bool Send(const std::string& command) {
        if (!running_) return false;
        if (::write(commands_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
        return Wait(peer_->output().size()).has_value();
    }
    // Sends the command alone, without waiting for its answer: for one that
    // waits on the terminal (K).
    bool Start(const std::string& command) {
        return running_ && ::write(commands_, command.data(), command.size()) == static_cast<ssize_t>(command.size());
    }
    // Waits for the answer of a command that was started.
    bool Finish() { return Wait(peer_->output().size()).has_value(); }

private:
    static pty::ProgramOptions Unmeasured() {
        pty::ProgramOptions options;
        options.pauseStep = std::nullopt;
        options.emulateScreen = false;
        return options;
    }

    // The terminal's bytes from byte `from` on, until the answer and then
    // whatever more comes without a pause of 50 ms; nothing if the peer
    // gives no answer.
    std::optional<std::size_t> Wait(std::size_t from = 0) {
        enum class Answer { None, Given, Gone } answer = Answer::None;
        peer_->WaitUntil(
            [&] {
                pollfd in{answers_, POLLIN, 0};
                if (::poll(&in, 1, 0) <= 0) return false;
                char byte;
                answer = ::read(answers_, &byte, 1) == 1 ? Answer::Given : Answer::Gone;
                return true;
            },
            std::chrono::seconds(10));
        if (answer != Answer::Given) return std::nullopt;
        std::size_t seen = 0;
        do {
            seen = peer_->output().size();
            peer_->PumpFor(std::chrono::milliseconds(50));
        } while (seen != peer_->output().size());
        return peer_->output().size() - from;
    }

    std::optional<pty::PtyProgram> peer_;
    bool running_ = false;
    int commands_ = -1;
    int answers_ = -1;
};

}  // namespace qsl::bench
