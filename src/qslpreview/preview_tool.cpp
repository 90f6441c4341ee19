// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslpreview/preview_tool.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_error.h"
#include "files/file_identity.h"
#include "files/file_io.h"
#include "qslpreview/printed_page.h"

namespace qsl::preview {

namespace {

// Reads the command line and the input, then draws by content: a PDF goes through DrawPageRun to
// one picture a page, other bytes through ReadPrinterStream and RenderStripSvg to a single SVG.
// Pictures are finished in memory before an output is written, and RefuseOverwrite looks at the
// output names before the first WriteOutput. An empty path stands for standard input or standard
// output throughout. Notes on what was left out go to `err`, so they never mix with an image on
// `out`.
constexpr const char* kHelp =
    "Usage: qslpreview [OPTION]... [FILE]\n"
    "Draws the printer bytes in FILE (or standard input) as the labels an ESC/P\n"
    "dot-matrix printer would put on the strip, as an SVG image at true size; a\n"
    "PDF of sheet or roll labels, as one SVG or PNG picture a page.\n"
    "Print to a plain file named LPT1 with qslprint, then: qslpreview LPT1 -o labels.svg\n"
    "  -o FILE        write the image to FILE instead of standard output (-: standard\n"
    "                 output); a device or named pipe is written into, never replaced;\n"
    "                 a PDF of more pages than one into FILE-1, FILE-2, ... (as\n"
    "                 labels-1.svg for labels.svg)\n"
    "  --format svg|png  the pictures of a PDF's pages (default: png for an -o\n"
    "                 that ends in .png, else svg); the strip is drawn as SVG\n"
    "  --dpi N        dots an inch of a page's PNG, 20 to 600 (default 150)\n"
    "  --label WxH    label size in inches (default 3.5x15/16)\n"
    "  --pitch IN     label top to next label top, inches (default 1)\n"
    "  --left IN      label's left edge left of the first print column (default 0)\n"
    "  --top IN       first label's top edge above the first printed line\n"
    "                 (default: the alignment grid's rows centred on a label)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "Inches are decimals or fractions (15/16). ESC codes that are not drawn are\n"
    "skipped with their arguments and listed on standard error.\n";

// A length in inches, written as a decimal ("3.5") or a fraction ("15/16").
double ParseInches(std::string_view text, const std::string& option) {
    // Takes a part only when the whole of it is a finite number. from_chars stops at the first
    // character it cannot use, so "3.5in" fails the test of `end`; "inf" does parse, and fails
    // isfinite.
    auto number = [&](std::string_view part) {
        double value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(value))
            throw UsageError(option + ": not a length in inches: " + std::string(text));
        return value;
    };
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return number(text);
    // The lower part is read first, so that zero is refused before the division: "15/16" gives
    // 0.9375, "3/0" is an error. A second slash stays in this part and is refused by `number`.
    const double below = number(text.substr(slash + 1));
    if (below == 0) throw UsageError(option + ": not a length in inches: " + std::string(text));
    return number(text.substr(0, slash)) / below;
}

void CheckRange(double value, double low, double high, const std::string& option) {
    // Both ends are allowed. A quotient too large for a double arrives as infinity and is refused
    // here.
    if (value >= low && value <= high) return;
    char range[64];
    std::snprintf(range, sizeof range, "out of range (%g to %g inches)", low, high);
    throw UsageError(option + ": " + range);
}

std::string ReadInput(const std::string& path, int stdinFd) {
    const std::string name = path.empty() ? "standard input" : path;
    const std::string bytes = InSystemWords(name, [&] {
        // Declared outside the `if` so that the handle lasts until ReadToEnd has finished with its
        // descriptor.
        ReadFile file;
        if (!path.empty()) file = OpenToRead(path, OpenWait::Yes);
        const int fd = path.empty() ? stdinFd : file.handle.get();
        struct stat info {};
        // A directory can be opened for reading but not read, so it is told apart before the read.
        // When fstat itself fails, the read goes ahead.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) ThrowFileError(EISDIR);
        return ReadToEnd(fd, kMaxInputBytes);
    });
    // Input of exactly the limit still passes.
    if (bytes.size() > kMaxInputBytes)
        throw Failure(name + ": more than 16 MiB, too large for a printer stream of labels");
    if (bytes.empty()) throw Failure(name + ": empty, there are no printer bytes to draw");
    return bytes;
}

// Writes the image where `path` says (core/file_io.h, PutFile): a plain
// file is replaced by the safe save, a device or named pipe written into.
void WriteOutput(const std::string& path, const std::string& text) {
    InSystemWords(path, [&] {
        try {
            PutFile(path, text);
        } catch (const FileFailure& failure) {
            // ENXIO is what a named pipe opened for writing without waiting gives when it has no
            // reader. It gets a message of its own; other errors go on as they were.
            if (failure.error() != ENXIO) throw;
            throw Failure(path + ": nothing reads from it, the image is not written");
        }
    });
}

// Refuses an output `path` that is the input under any name: the picture
// would replace the printer bytes it is drawn from.
void RefuseOverwrite(const PreviewOptions& options, const std::string& path, int inputFd) {
    if (path.empty()) return;
    const std::optional<FileIdentity> output = IdentityOfPath(path);
    // An output without an identity leaves nothing to compare, so the path passes.
    if (!output) return;
    // Standard input is compared through its descriptor, so "qslpreview -o LPT1 < LPT1" is refused
    // as well.
    if ((options.inputPath.empty() ? IdentityOfDescriptor(inputFd) : IdentityOfPath(options.inputPath)) == output)
        throw UsageError("-o " + path + ": is the input file, not overwritten");
}

// The file of page `page` (from 1) of a run of `pages` that -o names `path`:
// the page's number before the extension when there are more than one.
std::string PagePath(const std::string& path, int page, int pages) {
    if (pages == 1) return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // The dot must lie in the last part of the path and not begin it. Page 2 of "out/labels.svg"
    // is "out/labels-2.svg"; "out/.svg" becomes "out/.svg-2", and "a.b/labels" becomes
    // "a.b/labels-2".
    const bool extension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::size_t at = extension ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(page) + path.substr(at);
}

// A page run's PDF drawn a picture a page, into the files of -o (standard
// output takes a run of one page); which files, it says.
int DrawPageRun(const PreviewOptions& options, const std::string& pdf, int inputFd, std::ostream& out,
                std::ostream& err) {
    // The strip's layout plays no part in drawing pages, so an option that sets it is refused
    // rather than silently ignored.
    if (!options.stripOption.empty())
        throw UsageError(options.stripOption + " is for the strip's printer bytes; " +
                         (options.inputPath.empty() ? "standard input" : options.inputPath) +
                         " holds a PDF of page labels");
    // The pages are all drawn before the first file is written, so a page that fails to draw
    // leaves no partial run behind.
    const std::vector<std::string> pictures = DrawPdfPages(pdf, options.format, options.dotsPerInch);
    const int pages = static_cast<int>(pictures.size());
    if (options.outputPath.empty()) {
        if (pages > 1)
            throw UsageError("the PDF has " + std::to_string(pages) + " pages: -o FILE writes them, one file a page");
        // DrawPdfPages throws for a PDF without a page, so there is a first picture here.
        WriteStandardOutput(out, pictures.front());
        return kExitDone;
    }
    // A loop of its own, so that every name is checked before any file is written. RunPreview has
    // checked only the name as given to -o, not the numbered ones.
    for (int page = 1; page <= pages; ++page)
        RefuseOverwrite(options, PagePath(options.outputPath, page, pages), inputFd);
    for (int page = 1; page <= pages; ++page)
        WriteOutput(PagePath(options.outputPath, page, pages), pictures[static_cast<std::size_t>(page - 1)]);
    if (pages > 1)
        err << "qslpreview: " << pages << " pages, in " << PagePath(options.outputPath, 1, pages) << " to "
            << PagePath(options.outputPath, pages, pages) << "\n";
    return kExitDone;
}

// Joins the counts as "A (2), B (1)", in the map's order of names, not the order of the stream.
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

// Says which label took more lines than a label has: a line of it that
// passed 80 columns went on over the next, and every later label prints
// that much lower on the strip. Labels are told by their headings.
void ReportLongLabels(const PrintedPage& page, const StripLayout& layout, std::ostream& err) {
    // A pitch of 1 inch gives 6 lines, 1.5 inches 9; rounding absorbs a pitch that is no whole
    // number of lines.
    const int linesPerLabel = static_cast<int>(std::lround(layout.labelPitch * 6));
    int lower = 0;
    // A label's length is the distance from its heading to the next one, so the last label is not
    // measured; none follows it to be pushed down. `at` is also the number, from 1, of the label
    // measured.
    for (std::size_t at = 1; at < page.headingLines.size(); ++at) {
        const int lines = page.headingLines[at] - page.headingLines[at - 1];
        if (lines <= linesPerLabel) continue;
        lower += lines - linesPerLabel;
        err << "qslpreview: label " << at << " takes " << lines << " lines, not " << linesPerLabel
            << " (a line past 80 columns): every label after it prints " << lower << (lower == 1 ? " line" : " lines")
            << " lower\n";
    }
}

}  // namespace

// Takes the arguments from left to right, a repeated option keeping its last value. What depends
// on several options is settled after the loop, so their order does not matter.
PreviewOptions ParsePreviewArgs(const std::vector<std::string>& args) {
    PreviewOptions options;
    bool topGiven = false;
    bool inputGiven = false;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves `i` past the value, so an option calls this once. `arg` still refers to the option
        // itself afterwards, which keeps the later messages naming it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + ": needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Only noted: the arguments after it are still parsed, and a wrong one still throws.
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-o" || arg == "--output") {
            options.outputPath = value();
            // Tested before "-" is turned into the empty path, or an empty name would pass for
            // standard output.
            if (options.outputPath.empty()) throw UsageError(arg + ": needs a file name");
            if (options.outputPath == "-") options.outputPath.clear();
        } else if (arg == "--format") {
            const std::string& format = value();
            if (format == "svg") options.format = PictureFormat::Svg;
            else if (format == "png") options.format = PictureFormat::Png;
            else throw UsageError(arg + ": svg or png, not " + format);
            formatGiven = true;
        } else if (arg == "--dpi") {
            const std::string& text = value();
            int dots = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), dots);
            // The test of `end` refuses trailing text: "150dpi" parses as 150 but stops at the
            // "d".
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || dots < 20 || dots > 600)
                throw UsageError(arg + ": dots an inch from 20 to 600, not " + text);
            options.dotsPerInch = dots;
        } else if (arg == "--label") {
            // Keeps the first strip option given, for DrawPageRun to name if the input proves to
            // be a PDF.
            if (options.stripOption.empty()) options.stripOption = arg;
            const std::string& size = value();
            const std::size_t by = size.find('x');
            if (by == std::string::npos) throw UsageError(arg + ": give WIDTHxHEIGHT, as 3.5x15/16");
            // Split at the first "x": "3.5x15/16" gives a width of 3.5 and a height of 0.9375.
            options.layout.labelWidth = ParseInches(std::string_view(size).substr(0, by), arg);
            options.layout.labelHeight = ParseInches(std::string_view(size).substr(by + 1), arg);
            CheckRange(options.layout.labelWidth, 0.25, 20, arg);
            CheckRange(options.layout.labelHeight, 0.25, 20, arg);
        } else if (arg == "--pitch") {
            if (options.stripOption.empty()) options.stripOption = arg;
            options.layout.labelPitch = ParseInches(value(), arg);
            CheckRange(options.layout.labelPitch, 0.25, 20, arg);
        } else if (arg == "--left") {
            if (options.stripOption.empty()) options.stripOption = arg;
            // value() takes the next argument whatever it begins with, so "--left -0.5" is read as
            // an offset, not as an option.
            options.layout.labelLeft = ParseInches(value(), arg);
            CheckRange(options.layout.labelLeft, -8, 8, arg);
        } else if (arg == "--top") {
            if (options.stripOption.empty()) options.stripOption = arg;
            options.layout.firstLineDrop = ParseInches(value(), arg);
            CheckRange(options.layout.firstLineDrop, -20, 20, arg);
            topGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError(arg + ": unknown option (see qslpreview --help)");
        } else if (inputGiven) {
            throw UsageError(arg + ": one input file only");
        } else {
            // A lone "-" means standard input and leaves the path empty. `inputGiven` records that
            // it was named, so a second input after it is still refused.
            options.inputPath = arg == "-" ? "" : arg;
            inputGiven = true;
        }
    }
    // Labels may touch, but not overlap. With the default pitch of 1 inch, a label 2 inches high
    // therefore needs --pitch too.
    if (options.layout.labelPitch < options.layout.labelHeight)
        throw UsageError("--pitch: less than the label height, the labels would overlap");
    // Worked out from the final label height, so it must wait until --label has been read.
    if (!topGiven) options.layout.firstLineDrop = StripLayout::DefaultFirstLineDrop(options.layout.labelHeight);
    // An explicit --format wins over the name: "--format svg -o a.png" draws SVG. The ending is
    // matched in lower case only.
    if (!formatGiven && options.outputPath.ends_with(".png")) options.format = PictureFormat::Png;
    return options;
}

int RunPreview(const std::vector<std::string>& args, int inputFd, std::ostream& out, std::ostream& err) {
    return RunAtFrontDoor("qslpreview", err, [&] {
        const PreviewOptions options = ParsePreviewArgs(args);
        // Answered before any input is read, so --help does not wait on standard input.
        if (options.help || options.version)
            return AnswerStandardOption(options.help ? StandardOption::Help : StandardOption::Version, kHelp,
                                        "qslpreview", out, err);
        RefuseOverwrite(options, options.outputPath, inputFd);
        const std::string input = ReadInput(options.inputPath, inputFd);
        // The first bytes decide, not the file's name.
        if (IsPdf(input)) return DrawPageRun(options, input, inputFd, out, err);
        // An -o name ending in .png also sets this format, so strip bytes sent to such a name stop
        // here, with nothing written.
        if (options.format == PictureFormat::Png)
            throw UsageError("PNG is drawn of a PDF's pages; the strip's printer bytes are drawn as SVG");
        const PrintedPage page = ReadPrinterStream(input, kMaxLines);
        // The notes come before the image is written, so they appear even when the output then
        // fails.
        ReportLeftOut(page, err);
        ReportLongLabels(page, options.layout, err);
        const std::string svg = RenderStripSvg(page, options.layout);
        if (!options.outputPath.empty()) {
            WriteOutput(options.outputPath, svg);
        } else {
            WriteStandardOutput(out, svg);
        }
        return kExitDone;
    });
}

}  // namespace qsl::preview
