/*
 * Turns a stream of printer bytes into an SVG picture of the labels, run from the command line.
 * RunPreview parses the arguments, refuses an output that is also the input, reads the whole
 * input, interprets it into a page, reports what the picture omits, renders it, and only then
 * touches the output. Helpers signal trouble by throwing Failure; RunPreview turns that into one
 * line on the error stream and an exit status. An empty path stands for a standard stream
 * throughout: input in inputPath, output in outputPath.
 */
#include "preview_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "core/failure.h"
#include "core/file_identity.h"
#include "printed_page.h"
#include "shell/standard_options.h"

namespace qsl::preview {

namespace {

// The defaults quoted here are plain text that parsing never reads, so a changed default must be
// changed here as well.
constexpr const char* kHelp =
    "Usage: qslpreview [OPTION]... [FILE]\n"
    "Draws the printer bytes in FILE (or standard input) as the labels an ESC/P\n"
    "dot-matrix printer would put on the strip, as an SVG image at true size.\n"
    "Print to a plain file named LPT1 with qslprint, then: qslpreview LPT1 -o labels.svg\n"
    "  -o FILE        write the image to FILE instead of standard output (-: standard\n"
    "                 output); a device or named pipe is written into, never replaced\n"
    "  --label WxH    label size in inches (default 3.5x15/16)\n"
    "  --pitch IN     label top to next label top, inches (default 1)\n"
    "  --left IN      label's left edge left of the first print column (default 0)\n"
    "  --top IN       first label's top edge above the first printed line\n"
    "                 (default: the alignment grid's rows centred on a label)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "Inches are decimals or fractions (15/16). ESC codes that are not drawn are\n"
    "skipped with their arguments and listed on standard error.\n";

std::string SystemError(const std::string& name, int error) { return name + ": " + std::strerror(error); }

// A length in inches, written as a decimal ("3.5") or a fraction ("15/16").
double ParseInches(std::string_view text, const std::string& option) {
    // The whole part must be a number: from_chars takes a leading minus but no plus sign or
    // blanks, and any leftover text is refused. It also accepts words such as "inf", hence the
    // finite test.
    auto number = [&](std::string_view part) {
        double value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(value))
            throw Failure(option + ": not a length in inches: " + std::string(text));
        return value;
    };
    // Splits at the first slash: "15/16" gives 15 / 16 = 0.9375, and "-1/2" gives -0.5. "1/2/3"
    // fails because the part after the first slash, "2/3", is not one number.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return number(text);
    const double below = number(text.substr(slash + 1));
    // Must come before the division, which would otherwise yield an infinity or, for "0/0", not a
    // number.
    if (below == 0) throw Failure(option + ": not a length in inches: " + std::string(text));
    return number(text.substr(0, slash)) / below;
}

// Both limits are allowed. The test asks whether the value is inside, so an infinity from an
// overflowing fraction fails it too.
void CheckRange(double value, double low, double high, const std::string& option) {
    if (value >= low && value <= high) return;
    char range[64];
    std::snprintf(range, sizeof range, "out of range (%g to %g inches)", low, high);
    throw Failure(option + ": " + range);
}

// Reads to the end of the file, or of stdinFd when the path is empty, and returns between 1 and
// kMaxInputBytes bytes. Anything else throws.
std::string ReadInput(const std::string& path, int stdinFd) {
    const std::string name = path.empty() ? "standard input" : path;
    int fd = stdinFd;
    if (!path.empty()) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw Failure(SystemError(name, errno));
    }
    // Closes the file on every way out, including the throws below. A descriptor passed in by the
    // caller is not owned and stays open.
    struct Closer {
        int fd;
        bool owned;
        ~Closer() {
            if (owned) ::close(fd);
        }
    } closer{fd, !path.empty()};

    struct stat info {};
    // Opening a directory for reading succeeds, so it has to be refused here. If fstat itself
    // fails, the read loop goes ahead and reports its own error.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) throw Failure(SystemError(name, EISDIR));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Failure(SystemError(name, errno));
        if (got == 0) break;
        // Checked before appending, so the buffer never grows past the limit; input of exactly
        // kMaxInputBytes is accepted.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxInputBytes)
            throw Failure(name + ": more than 16 MiB, too large for a printer stream of labels");
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (bytes.empty()) throw Failure(name + ": empty, there are no printer bytes to draw");
    return bytes;
}

// Writes the file whole or not at all: a temporary beside it, renamed over it.
void WriteFileWhole(const std::string& path, const std::string& text) {
    // The temporary shares the target's directory because rename cannot cross file systems.
    // mkstemp overwrites the six X characters in place, so this string then holds the real name
    // for rename and unlink.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw Failure(SystemError(path, errno));
    std::size_t done = 0;
    int error = 0;
    // One write may take only part of the text, so the loop resumes at `done`. An error ends the
    // loop without throwing, since the descriptor and the temporary still need cleaning up.
    while (done < text.size() && error == 0) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) error = errno;
        else done += static_cast<std::size_t>(put);
    }
    // mkstemp creates the file readable by its owner alone; this gives the finished image mode
    // 0644, whatever the umask.
    if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
    // close stands first in the condition so that it runs even after an earlier error, while the
    // first error is the one kept. A failed close also counts, as some file systems report a
    // failed write only then.
    if (::close(fd) != 0 && error == 0) error = errno;
    // Reached without error only when every byte is written and the file is closed, so the old
    // image stays intact until the new one is complete.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        // Uses the saved error because unlink may change errno, and names the path the user gave,
        // not the temporary.
        throw Failure(SystemError(path, error));
    }
}

// Writes all of `text` to an open descriptor; returns 0 or the errno.
int WriteAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// Writes into what `path` already is: a device, a named pipe, a terminal.
// It is opened without waiting, so a pipe that nobody reads is refused at
// once instead of holding the command up.
void WriteInPlace(const std::string& path, const std::string& text) {
    // Neither creates nor truncates: the caller has already found something here. O_NOCTTY keeps a
    // terminal from becoming the controlling terminal of the process.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ENXIO is what a non-blocking open for writing gives on a named pipe without a reader; its
    // standard text would not tell the user that.
    if (fd < 0 && errno == ENXIO) throw Failure(path + ": nothing reads from it, the image is not written");
    if (fd < 0) throw Failure(SystemError(path, errno));
    // Open now: the writes may wait for a slow reader.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = WriteAllTo(fd, text);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw Failure(SystemError(path, error));
}

// Writes the image where `path` says. A plain file (or a new name) is
// replaced whole; a link is followed to the file it names, which is then
// the one replaced; anything else that is there (a device, a named pipe)
// is never replaced, only written to, and a directory is refused.
void WriteOutput(const std::string& path, const std::string& text) {
    struct stat entry {};
    // lstat looks at the entry itself and stat below follows links, so together they tell a plain
    // file, a link to something and a link to nothing apart.
    const bool isLink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) {
        // Only a missing target may lead to creating a file; other failures, such as a directory
        // that may not be searched, are reported.
        if (errno != ENOENT) throw Failure(SystemError(path, errno));
        if (!isLink) return WriteFileWhole(path, text);
        // A link to a file not made yet: creating it through the link.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0) throw Failure(SystemError(path, errno));
        int error = WriteAllTo(fd, text);
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) throw Failure(SystemError(path, error));
        return;
    }
    if (S_ISDIR(target.st_mode)) throw Failure(SystemError(path, EISDIR));
    if (!S_ISREG(target.st_mode)) return WriteInPlace(path, text);
    if (!isLink) return WriteFileWhole(path, text);
    // Renaming onto the link would replace the link itself and leave its target unchanged, so the
    // final name is resolved first. realpath allocates the result, which must be freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) throw Failure(SystemError(path, errno));
    const std::string real = resolved;
    std::free(resolved);
    WriteFileWhole(real, text);
}

// Refuses an output that is the input under any name: the picture would
// replace the printer bytes it is drawn from.
void RefuseOverwrite(const PreviewOptions& options, int inputFd) {
    // Standard output is not compared, and an output that does not exist yet cannot be the input.
    if (options.outputPath.empty()) return;
    const std::optional<FileIdentity> output = IdentityOfPath(options.outputPath);
    if (!output) return;
    // An input that cannot be identified gives an empty optional, which never equals the present
    // `output`; a missing input is then reported later, by ReadInput.
    if ((options.inputPath.empty() ? IdentityOfDescriptor(inputFd) : IdentityOfPath(options.inputPath)) == output)
        throw Failure("-o " + options.outputPath + ": is the input file, not overwritten");
}

// Joins the counts in the map's name order: {A: 2, B: 1} becomes "A (2), B (1)", and an empty map
// gives an empty string.
std::string Listed(const std::map<std::string, int>& counts) {
    std::string out;
    for (const auto& [name, count] : counts) {
        if (!out.empty()) out += ", ";
        out += name + " (" + std::to_string(count) + ")";
    }
    return out;
}

// Says on standard error what the stream held that the picture leaves out.
void ReportLeftOut(const PrintedPage& page, std::ostream& err) {
    // Each kind of omission gets its own line, and only when there is some. These are notes: they
    // do not change the exit status.
    if (!page.skippedEscapes.empty())
        err << "qslpreview: not drawn, skipped with their arguments: " << Listed(page.skippedEscapes) << "\n";
    if (!page.unknownEscapes.empty())
        err << "qslpreview: unknown ESC codes, skipped without arguments: " << Listed(page.unknownEscapes) << "\n";
    if (!page.ignoredControls.empty())
        err << "qslpreview: control bytes ignored: " << Listed(page.ignoredControls) << "\n";
    if (page.clippedChars > 0)
        err << "qslpreview: " << page.clippedChars << " characters past the paper's edge (8 inches) not drawn\n";
    if (page.droppedChars > 0)
        err << "qslpreview: " << page.droppedChars << " characters below the first 1000 inches of strip not drawn\n";
    if (!page.truncatedEscape.empty()) err << "qslpreview: the stream ends inside " << page.truncatedEscape << "\n";
}

}  // namespace

// Options may come in any order, and a repeated one overrides the earlier. Checks that involve two
// settings therefore wait until the loop is done.
PreviewOptions ParsePreviewArgs(const std::vector<std::string>& args) {
    PreviewOptions options;
    bool topGiven = false;
    bool inputGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, so "--left -1" works. It advances `i`,
        // while `arg` still refers to the option and can name it in messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw Failure(arg + ": needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-o" || arg == "--output") {
            options.outputPath = value();
            if (options.outputPath.empty()) throw Failure(arg + ": needs a file name");
            // Done after the empty check, so an empty name is an error while "-" becomes the empty
            // path that means standard output.
            if (options.outputPath == "-") options.outputPath.clear();
        } else if (arg == "--label") {
            const std::string& size = value();
            // "3.5x15/16" splits at index 3 into a width of 3.5 and a height of 0.9375.
            const std::size_t by = size.find('x');
            if (by == std::string::npos) throw Failure(arg + ": give WIDTHxHEIGHT, as 3.5x15/16");
            options.layout.labelWidth = ParseInches(std::string_view(size).substr(0, by), arg);
            options.layout.labelHeight = ParseInches(std::string_view(size).substr(by + 1), arg);
            CheckRange(options.layout.labelWidth, 0.25, 20, arg);
            CheckRange(options.layout.labelHeight, 0.25, 20, arg);
        } else if (arg == "--pitch") {
            options.layout.labelPitch = ParseInches(value(), arg);
            CheckRange(options.layout.labelPitch, 0.25, 20, arg);
        } else if (arg == "--left") {
            options.layout.labelLeft = ParseInches(value(), arg);
            CheckRange(options.layout.labelLeft, -8, 8, arg);
        } else if (arg == "--top") {
            options.layout.firstLineDrop = ParseInches(value(), arg);
            CheckRange(options.layout.firstLineDrop, -20, 20, arg);
            topGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to match here and falls through to the input file branch.
            throw Failure(arg + ": unknown option (see qslpreview --help)");
        } else if (inputGiven) {
            throw Failure(arg + ": one input file only");
        } else {
            options.inputPath = arg == "-" ? "" : arg;
            inputGiven = true;
        }
    }
    // Equal values pass: the labels then touch without a gap.
    if (options.layout.labelPitch < options.layout.labelHeight)
        throw Failure("--pitch: less than the label height, the labels would overlap");
    // The default depends on the label height, which a later --label could still change inside the
    // loop. `topGiven` is needed because 0 and negative drops are valid choices.
    if (!topGiven) options.layout.firstLineDrop = StripLayout::DefaultFirstLineDrop(options.layout.labelHeight);
    return options;
}

int RunPreview(const std::vector<std::string>& args, int inputFd, std::ostream& out, std::ostream& err) {
    PreviewOptions options;
    try {
        options = ParsePreviewArgs(args);
        // Belongs with the argument checks, so naming the input as output gives status 2, before
        // anything is read or written.
        if (!options.help && !options.version) RefuseOverwrite(options, inputFd);
    } catch (const Failure& failure) {
        err << "qslpreview: " << failure.what() << "\n";
        return 2;
    }
    if (options.help || options.version) {
        out << (options.help ? std::string(kHelp) : VersionText("qslpreview"));
        return EndStandardOutput(out, err, "qslpreview");
    }
    try {
        // The picture is built completely in memory before any output is opened, so bad input
        // leaves an existing image untouched. Failures from here on give status 1.
        const PrintedPage page = ReadPrinterStream(ReadInput(options.inputPath, inputFd), kMaxLines);
        ReportLeftOut(page, err);
        const std::string svg = RenderStripSvg(page, options.layout);
        if (!options.outputPath.empty()) {
            WriteOutput(options.outputPath, svg);
        } else {
            WriteStandardOutput(out, svg);
        }
    } catch (const Failure& failure) {
        err << "qslpreview: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace qsl::preview
