// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every qslprint tool does alike at its front door: the two options it
// knows, --help (usage on standard output) and --version (name, version and
// licence); how it makes sure that what it wrote on standard output went
// out; and how a failure becomes one line on standard error and an exit
// status. The tools speak through C++ streams; qslprint, which keeps the
// streams' locale machinery out of its memory, through C's stdio, with the
// same words.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "build_info.h"
#include "files/failure.h"
#include "files/file_error.h"

namespace qsl {

// The exit statuses of every tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file, the printer, the disk or standard output failed
inline constexpr int kExitUsage = 2;   // a wrong command line, or an output refused as one of the inputs
// A tool that a signal stopped ends by that signal, once it has said what it
// left; where it returns a status instead, the status is the shell's for it
// (SIGINT 130, SIGTERM 143).
inline constexpr int ExitStopped(int signal) { return 128 + signal; }
inline constexpr int StopSignalOf(int status) { return status > 128 ? status - 128 : 0; }

// A wrong command line, or an output that would overwrite what the tool
// reads: exit status kExitUsage at the front door. Any other Failure is
// kExitFailed.
class UsageError : public Failure {
public:
    using Failure::Failure;
};

enum class StandardOption { None, Help, Version };

inline StandardOption FindStandardOption(int argc, const char* const* argv) {
    if (argc != 2) return StandardOption::None;
    const std::string_view arg = argv[1];
    if (arg == "--help") return StandardOption::Help;
    if (arg == "--version") return StandardOption::Version;
    return StandardOption::None;
}

// What --version prints: the tool's name and version on one line, then the
// copyright and licence note.
inline std::string VersionText(std::string_view tool) {
    return std::string(tool) + " " + build::kVersion + "\n" + build::kLicenceNote + "\n";
}

// The line on standard error of a failure: "qsladif: MESSAGE".
inline std::string FailureLine(std::string_view tool, std::string_view message) {
    return std::string(tool) + ": " + std::string(message) + "\n";
}

// The reason of a failed flush, from the errno it left (0: none known).
inline std::string FlushFault(int error) { return error != 0 ? std::strerror(error) : "write error"; }

// Flushes `out` and says what went wrong with it: empty when everything
// written went out, else the reason ("No space left on device" for
// /dev/full, "Bad file descriptor" for a closed one; "write error" when an
// earlier write failed and its reason is gone).
inline std::string StandardOutputFault(std::ostream& out) {
    if (!out.good()) return "write error";
    errno = 0;
    if (out.flush()) return {};
    return FlushFault(errno);
}
inline std::string StandardOutputFault(std::FILE* out) {
    if (std::ferror(out)) return "write error";
    errno = 0;
    if (std::fflush(out) == 0) return {};
    return FlushFault(errno);
}

// Writes `bytes` on standard output, all of them, or throws Failure
// ("standard output: No space left on device").
// A write longer than the stream's buffer fails inside the write: its
// reason is read there.
inline std::string WrittenFault(std::ostream& out, std::string_view bytes) {
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good() && errno != 0) return FlushFault(errno);
    return StandardOutputFault(out);
}
inline void WriteStandardOutput(std::ostream& out, std::string_view bytes) {
    const std::string fault = WrittenFault(out, bytes);
    if (!fault.empty()) throw Failure("standard output: " + fault);
}

// Ends what a tool wrote on standard output: 0 when it all went out, else
// exit status 1 and one line on `err`, "qsladif: standard output: ...".
inline int EndStandardOutput(std::ostream& out, std::ostream& err, std::string_view tool) {
    const std::string fault = StandardOutputFault(out);
    if (fault.empty()) return kExitDone;
    err << FailureLine(tool, "standard output: " + fault);
    return kExitFailed;
}
inline int EndStandardOutput(std::FILE* out, std::FILE* err, std::string_view tool) {
    const std::string fault = StandardOutputFault(out);
    if (fault.empty()) return kExitDone;
    std::fputs(FailureLine(tool, "standard output: " + fault).c_str(), err);
    return kExitFailed;
}

// Runs `operation` on the file `name`, and words a failure of the disk as
// the system does, after the name: "LPT1: No such file or directory".
template <typename Operation>
auto InSystemWords(const std::string& name, Operation&& operation) {
    try {
        return operation();
    } catch (const FileFailure& failure) {
        throw Failure(name + ": " + std::strerror(failure.error()));
    }
}

// Answers --help with `help` or --version with the tool's name and
// version, on `out`; returns the exit status, as EndStandardOutput.
inline int AnswerStandardOption(StandardOption option, std::string_view help, std::string_view tool, std::ostream& out,
                                std::ostream& err) {
    // A text longer than the stream's buffer meets a full disk while it is
    // written, not at the flush: the reason is kept from then.
    errno = 0;
    if (option == StandardOption::Help) out << help;
    else out << VersionText(tool);
    if (!out.good() && errno != 0) {
        err << tool << ": standard output: " << std::strerror(errno) << "\n";
        return kExitFailed;
    }
    return EndStandardOutput(out, err, tool);
}
inline int AnswerStandardOption(StandardOption option, std::string_view help, std::string_view tool, std::FILE* out,
                                std::FILE* err) {
    const std::string text = option == StandardOption::Help ? std::string(help) : VersionText(tool);
    std::fwrite(text.data(), 1, text.size(), out);
    return EndStandardOutput(out, err, tool);
}

// The front door of a tool: runs `body`, which returns the exit status. A
// Failure it throws is one line on `err`, "TOOL: MESSAGE", and exit status
// kExitUsage for a UsageError, kExitFailed for any other.
template <typename Body>
int RunAtFrontDoor(std::string_view tool, std::ostream& err, Body&& body) {
    try {
        return body();
    } catch (const UsageError& wrong) {
        err << FailureLine(tool, wrong.what());
        return kExitUsage;
    } catch (const Failure& failure) {
        err << FailureLine(tool, failure.what());
        return kExitFailed;
    }
}

}  // namespace qsl
