// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/strip_encoding.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/cp437.h"
#include "text/utf8.h"

namespace qsl {

namespace {

constexpr int kLineWidth = 80;

// ESC/P control bytes.
constexpr std::string_view kEsc = "\x1B";
constexpr std::string_view kDoubleWidth = "\x0E";      // SO: double width for one line
constexpr std::string_view kCondensed = "\x0F";        // SI: condensed until cancelled
constexpr std::string_view kCancelCondensed = "\x12";  // DC2

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kFirstPrintable = 32;

// The code page 437 bytes of a label's UTF-8 text, a character at a time:
// each the byte that shows it (the PC's pictures of control bytes give
// those bytes back, as a typed line holds them), '?' for a character the
// code page lacks (a combining mark among them, as the strip always
// printed one), a blank for a raw control character.
std::string Cp437Of(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        const utf8::Step step = utf8::Read(text);
        text.remove_prefix(step.length > 0 ? step.length : text.size());
        const char32_t character = step.outcome == utf8::Outcome::Character ? step.codePoint : U'?';
        if (character < 0x20 || character == 0x7F) {
            bytes += ' ';
        } else if (const std::optional<std::uint8_t> byte = cp437::FromCodePoint(character)) {
            bytes += static_cast<char>(*byte);
        } else {
            bytes += '?';
        }
    }
    return bytes;
}

// The bytes of a run as the printer takes them, with the width rule.
class StripWriter {
public:
    explicit StripWriter(StripColumn& column, std::size_t expected = 0) : column_(column) { bytes_.reserve(expected); }

    // One item: the width check, then its bytes. No line end.
    void Item(std::string_view bytes) {
        if (column_.column > 0 && bytes.size() > static_cast<std::size_t>(kLineWidth - column_.column)) LineEnd();
        for (const char byte : bytes) Byte(static_cast<std::uint8_t>(byte));
    }
    // Item, then CR LF.
    void Line(std::string_view bytes) {
        Item(bytes);
        LineEnd();
    }
    std::string Take() { return std::move(bytes_); }
    // The line feeds sent so far.
    std::size_t lines() const { return lines_; }

private:
    void Byte(std::uint8_t byte) {
        bytes_ += static_cast<char>(byte);
        if (byte == kLineFeed) ++lines_;
        if (byte >= kFirstPrintable) {
            if (++column_.column >= kLineWidth) LineEnd();
        } else if (byte == kCarriageReturn) {
            column_.column = 0;
        } else if (byte == kBackspace && column_.column > 0) {
            --column_.column;
        }
    }
    void LineEnd() {
        Byte(kCarriageReturn);
        Byte(kLineFeed);
    }

    StripColumn& column_;
    std::string bytes_;
    std::size_t lines_ = 0;
};

void SetUp(StripWriter& out) {
    // ESC "x" "1" (letter quality) and ESC "~" "1", one byte an item.
    for (std::string_view item :
         {kEsc, std::string_view("x"), std::string_view("1"), kEsc, std::string_view("~"), std::string_view("1")})
        out.Item(item);
}

void StripLabel(StripWriter& out, const LabelText& label) {
    bool condensed = false;
    for (const LabelLine& line : label.lines) {
        if (line.style == LineStyle::Heading) {
            out.Item(kDoubleWidth);
        } else if (!condensed) {
            out.Item(kCondensed);
            condensed = true;
        }
        const std::vector<std::string_view> pieces = line.Pieces();
        for (std::size_t at = 0; at + 1 < pieces.size(); ++at) out.Item(Cp437Of(pieces[at]));
        out.Line(Cp437Of(pieces.back()));
    }
    // The next label starts in normal width.
    out.Line(kCancelCondensed);
}

// What a run's bytes come to, near enough to hold them in one piece: each
// character of a label is one byte of code page 437 (and at least one of
// UTF-8), and a line adds its control byte, its line end and a line end of
// the width rule.
std::size_t ExpectedBytes(const LabelList& labels) {
    std::size_t bytes = 16;
    for (std::size_t at = 0; at < labels.count; ++at) {
        bytes += 4;
        for (const LabelLine& line : labels.make(at).text.lines) bytes += line.text.size() + 5;
    }
    return bytes;
}

}  // namespace

std::string StripLabels(const LabelList& labels, StripColumn& column, std::vector<std::size_t>* longer) {
    StripWriter out(column, ExpectedBytes(labels));
    SetUp(out);
    for (std::size_t at = 0; at < labels.count; ++at) {
        const Label made = labels.make(at);
        const LabelText& label = made.text;
        const std::size_t before = out.lines();
        StripLabel(out, label);
        // Its lines and the line that cancels condensed printing.
        if (longer != nullptr && out.lines() - before > label.lines.size() + 1) longer->push_back(at);
    }
    return out.Take();
}

std::string StripLabels(const LabelSet& labels, StripColumn& column, std::vector<std::size_t>* longer) {
    return StripLabels(ListOf(labels), column, longer);
}

std::string StripAlignmentGrid(StripColumn& column) {
    constexpr int kGridRows = 5;
    constexpr int kGridColumns = 35;
    StripWriter out(column);
    for (int row = 0; row < kGridRows; ++row) {
        for (int x = 0; x < kGridColumns; ++x) out.Item("X");
        out.Line("");
    }
    out.Line("");
    return out.Take();
}

}  // namespace qsl
