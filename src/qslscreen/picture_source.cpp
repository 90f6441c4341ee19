// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslscreen/picture_source.h"

#include <array>
#include <cstdio>
#include <optional>
#include <sstream>

#include "text/ascii.h"
#include "text/color.h"
#include "text/cp437.h"
#include "text/picture_file.h"
#include "text/utf8.h"

namespace qsl::qslscreen {

namespace {

constexpr char32_t kBar = U'|';
// Code page 437 shows both 0 and 32 as a blank; the source writes the
// character 0 as the null symbol so that the two stay apart.
constexpr char32_t kNullGlyph = 0x2400;
constexpr std::string_view kNullGlyphUtf8 = "\u2400";

constexpr std::string_view kCanonicalIntro =
    "# qslprint screen picture. Redraw it in a text editor, then build the file\n"
    "# with: qslscreen compile THIS-FILE scrN.ovr\n"
    "#\n"
    "# legend:  one colour key a line, \"KEY = FOREGROUND on BACKGROUND\", with\n"
    "#          \"blink\" at the end for a blinking foreground.\n"
    "# picture: 25 rows of 80 cells between bars, drawn in code page 437 glyphs\n"
    "#          (\xE2\x90\x80 stands for the character 0).\n"
    "# colours: 25 rows of 80 keys between bars, the colour of each cell.\n"
    "#\n"
    "# Colours: black, blue, green, cyan, red, magenta, brown, light grey,\n"
    "# dark grey, light blue, light green, light cyan, light red, light magenta,\n"
    "# yellow, white. A background is one of the first eight.\n";

// One line of the source, its number and its characters decoded.
struct SourceLine {
    int number = 0;
    std::string_view text;
};

struct Glyph {
    char32_t codePoint = 0;
    int column = 0;
    std::string_view bytes;  // its UTF-8 form in the source
};

// Decodes a line into characters with their columns; a byte sequence that is
// not UTF-8 is a SourceError at its column.
std::vector<Glyph> Decode(const SourceLine& line) {
    std::vector<Glyph> glyphs;
    const std::string_view s = line.text;
    for (std::size_t i = 0; i < s.size();) {
        const int column = static_cast<int>(glyphs.size()) + 1;
        const utf8::Step character = utf8::Read(s.substr(i));
        if (character.outcome != utf8::Outcome::Character) throw SourceError(line.number, column, "not valid UTF-8");
        glyphs.push_back({character.codePoint, column, s.substr(i, character.length)});
        i += character.length;
    }
    return glyphs;
}

std::string Hex(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// The 80 cells of a row written between bars; `what` names the layer in
// messages.
std::vector<Glyph> RowCells(const SourceLine& line, std::string_view what) {
    std::vector<Glyph> glyphs = Decode(line);
    if (glyphs.empty() || glyphs.front().codePoint != kBar) {
        throw SourceError(line.number, 1, std::string(what) + " row must start with |");
    }
    if (glyphs.size() < 2 || glyphs.back().codePoint != kBar) {
        throw SourceError(line.number, static_cast<int>(glyphs.size()) + 1, std::string(what) + " row must end with |");
    }
    std::size_t cells = glyphs.size() - 2;
    if (cells != static_cast<std::size_t>(kColumns)) {
        int column = cells < static_cast<std::size_t>(kColumns) ? glyphs.back().column : kColumns + 2;
        throw SourceError(line.number, column,
                          std::string(what) + " row has " + std::to_string(cells) + " cells; it needs 80");
    }
    return {glyphs.begin() + 1, glyphs.end() - 1};
}

// The alphabet from which the decompiler draws colour keys, in order, as
// UTF-8: enough keys for all 256 attributes, none of them a blank, a bar,
// '#' or '='. Past ASCII come the Latin letters U+00C0 to U+017F, each two
// bytes long, without the signs U+00D7 and U+00F7.
std::vector<std::string> KeyAlphabet() {
    std::vector<std::string> keys;
    for (char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                   "!$%&*+-./:;<>?@^_~()[]{}'\"`,\\")) {
        keys.emplace_back(1, c);
    }
    for (char32_t cp = 0xC0; cp <= 0x17F; ++cp) {
        if (cp == 0xD7 || cp == 0xF7) continue;
        keys.emplace_back(utf8::Encode(cp).view());
    }
    return keys;
}

bool IsBlankOrComment(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos || text[first] == '#';
}

struct Word {
    std::string text;
    int column = 0;
};

// Splits decoded characters into blank-separated words, lower-cased.
std::vector<Word> Words(const std::vector<Glyph>& glyphs, std::size_t from) {
    std::vector<Word> words;
    for (std::size_t i = from; i < glyphs.size(); ++i) {
        char32_t cp = glyphs[i].codePoint;
        if (cp == U' ' || cp == U'\t') continue;
        if (i == from || glyphs[i - 1].codePoint == U' ' || glyphs[i - 1].codePoint == U'\t') {
            words.push_back({"", glyphs[i].column});
        }
        if (cp >= U'A' && cp <= U'Z') {
            words.back().text += static_cast<char>(cp - U'A' + U'a');
        } else {
            words.back().text += glyphs[i].bytes;
        }
    }
    return words;
}

// The colour number of the words [begin, end), or a SourceError at the first.
int ColourNumber(const SourceLine& line, const std::vector<Word>& words, std::size_t begin, std::size_t end,
                 int endColumn, std::string_view what) {
    if (begin == end) throw SourceError(line.number, endColumn, "missing " + std::string(what) + " colour");
    std::string name;
    for (std::size_t i = begin; i < end; ++i) name += (i == begin ? "" : " ") + words[i].text;
    for (std::size_t n = 0; n < kColorNames.size(); ++n) {
        std::string spelled(kColorNames[n]);
        if (name == spelled) return static_cast<int>(n);
        if (std::size_t at = spelled.find("grey"); at != std::string::npos && name == spelled.replace(at, 4, "gray")) {
            return static_cast<int>(n);
        }
    }
    throw SourceError(line.number, words[begin].column, "unknown colour \"" + name + "\"");
}

struct LegendEntry {
    char32_t key = 0;
    std::uint8_t attribute = 0;
};

// Reads "KEY = FOREGROUND on BACKGROUND [blink]".
LegendEntry ParseLegendEntry(const SourceLine& line) {
    std::vector<Glyph> glyphs = Decode(line);
    std::size_t at = 0;
    while (at < glyphs.size() && (glyphs[at].codePoint == U' ' || glyphs[at].codePoint == U'\t')) ++at;
    LegendEntry entry;
    entry.key = glyphs[at].codePoint;
    if (entry.key == kBar || entry.key == U'=' || entry.key < 0x20 || entry.key == 0x7F) {
        throw SourceError(line.number, glyphs[at].column,
                          "a colour key must be a visible character other than | and =");
    }
    std::size_t equals = at + 1;
    while (equals < glyphs.size() && (glyphs[equals].codePoint == U' ' || glyphs[equals].codePoint == U'\t')) ++equals;
    if (equals >= glyphs.size() || glyphs[equals].codePoint != U'=') {
        int column = equals < glyphs.size() ? glyphs[equals].column : static_cast<int>(glyphs.size()) + 1;
        throw SourceError(line.number, column, "expected \"=\" after the colour key (a key is one character)");
    }
    std::vector<Word> words = Words(glyphs, equals + 1);
    int endColumn = static_cast<int>(glyphs.size()) + 1;
    std::size_t on = 0;
    while (on < words.size() && words[on].text != "on") ++on;
    if (on == words.size()) throw SourceError(line.number, endColumn, "expected \"FOREGROUND on BACKGROUND\"");
    std::size_t bgEnd = words.size();
    bool blink = bgEnd > on + 1 && words[bgEnd - 1].text == "blink";
    if (blink) --bgEnd;
    int foreground = ColourNumber(line, words, 0, on, words[on].column, "foreground");
    int background = ColourNumber(line, words, on + 1, bgEnd, blink ? words[bgEnd].column : endColumn, "background");
    if (background > 7) {
        throw SourceError(line.number, words[on + 1].column,
                          "a background must be black, blue, green, cyan, red, magenta, brown or light grey");
    }
    entry.attribute = Attribute(blink ? Blinking(foreground) : foreground, background);
    return entry;
}

std::string DescribeAttribute(std::uint8_t attribute) {
    std::string text(kColorNames[static_cast<std::size_t>(ForegroundOf(attribute))]);
    text += " on ";
    text += kColorNames[static_cast<std::size_t>(BackgroundOf(attribute))];
    if (Blinks(attribute)) text += " blink";
    return text;
}

// Reads "header KIND SEGMENT OFFSET" in hexadecimal.
ImageHeader ParseHeader(const SourceLine& line) {
    std::istringstream in{std::string(TrimBlanks(line.text).substr(6))};
    unsigned kind = 0;
    unsigned segment = 0;
    unsigned offset = 0;
    std::string rest;
    if (!(in >> std::hex >> kind >> segment >> offset) || (in >> rest) || kind > 0xFF || segment > 0xFFFF ||
        offset > 0xFFFF) {
        throw SourceError(line.number, 1,
                          "expected \"header KIND SEGMENT OFFSET\" in hexadecimal, such as \"header FD B800 0000\"");
    }
    return {.kind = static_cast<std::uint8_t>(kind),
            .segment = static_cast<std::uint16_t>(segment),
            .offset = static_cast<std::uint16_t>(offset)};
}

// The lines of a source, numbered from 1, without their line ends.
std::vector<SourceLine> SplitLines(std::string_view source) {
    std::vector<SourceLine> lines;
    for (std::size_t start = 0; start < source.size();) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view text = source.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back({static_cast<int>(lines.size()) + 1, text});
        start = end + 1;
    }
    return lines;
}

// The 25 rows of a layer, and the line number of the first.
struct Layer {
    int firstLine = 0;
    std::vector<std::vector<Glyph>> rows;
};

// The legend: each colour key and its attribute.
class Legend {
public:
    void Add(const SourceLine& line) {
        LegendEntry entry = ParseLegendEntry(line);
        if (Find(entry.key) != nullptr) throw SourceError(line.number, 1, "the colour key is defined twice");
        entries_.push_back(entry);
    }
    // The attribute of a key of the colours written at `line`.
    std::uint8_t AttributeOf(const Glyph& key, int line) const {
        const LegendEntry* entry = Find(key.codePoint);
        if (entry == nullptr) {
            throw SourceError(line, key.column,
                              "the colour key \"" + std::string(key.bytes) + "\" is not in the legend");
        }
        return entry->attribute;
    }

private:
    const LegendEntry* Find(char32_t key) const {
        for (const LegendEntry& known : entries_) {
            if (known.key == key) return &known;
        }
        return nullptr;
    }
    std::vector<LegendEntry> entries_;
};

// The code page 437 byte of a glyph of the picture at `line`.
std::uint8_t CharacterOf(const Glyph& glyph, int line) {
    std::optional<std::uint8_t> ch = glyph.codePoint == kNullGlyph ? 0 : cp437::FromCodePoint(glyph.codePoint);
    if (!ch) throw SourceError(line, glyph.column, "no code page 437 character is drawn as " + Hex(glyph.codePoint));
    return *ch;
}

// Reads a source from the top, one part of the file after the other. Blank
// and comment lines may stand anywhere but inside a layer.
class SourceReader {
public:
    explicit SourceReader(std::string_view source)
        : lines_(SplitLines(source)), endLine_(static_cast<int>(lines_.size()) + 1) {}

    // The line "header KIND SEGMENT OFFSET" when the source opens with one.
    ImageHeader Header() {
        SkipBlankLines();
        if (next_ < lines_.size() && TrimBlanks(lines_[next_].text).starts_with("header"))
            return ParseHeader(lines_[next_++]);
        return {};
    }

    // The line "legend", then one entry a line up to the line "picture".
    Legend ReadLegend() {
        ExpectKeyword("legend");
        Legend legend;
        for (SkipBlankLines(); next_ < lines_.size() && TrimBlanks(lines_[next_].text) != "picture";
             ++next_, SkipBlankLines()) {
            if (StartsRow())
                throw SourceError(lines_[next_].number, 1, "expected the line \"picture\" before the rows");
            legend.Add(lines_[next_]);
        }
        return legend;
    }

    // The line `keyword`, then the 25 rows of its layer with nothing between.
    Layer ReadLayer(std::string_view keyword) {
        ExpectKeyword(keyword);
        Layer layer;
        layer.firstLine = lines_[next_ - 1].number + 1;
        for (int row = 0; row < kRows; ++row, ++next_) {
            if (!StartsRow()) {
                int at = next_ == lines_.size() ? endLine_ : lines_[next_].number;
                throw SourceError(at, 1, std::string(keyword) + " has " + std::to_string(row) + " rows; it needs 25");
            }
            layer.rows.push_back(RowCells(lines_[next_], keyword));
        }
        if (StartsRow()) throw SourceError(lines_[next_].number, 1, std::string(keyword) + " has more than 25 rows");
        return layer;
    }

    void ExpectEnd() {
        SkipBlankLines();
        if (next_ < lines_.size()) throw SourceError(lines_[next_].number, 1, "text after the colour rows");
    }

private:
    void SkipBlankLines() {
        while (next_ < lines_.size() && IsBlankOrComment(lines_[next_].text)) ++next_;
    }
    bool StartsRow() const { return next_ < lines_.size() && TrimBlanks(lines_[next_].text).starts_with("|"); }
    // The keyword line `word`, after blank and comment lines.
    void ExpectKeyword(std::string_view word) {
        SkipBlankLines();
        if (next_ == lines_.size()) throw SourceError(endLine_, 1, "missing the line \"" + std::string(word) + "\"");
        if (TrimBlanks(lines_[next_].text) != word) {
            throw SourceError(lines_[next_].number, 1, "expected the line \"" + std::string(word) + "\"");
        }
        ++next_;
    }

    std::vector<SourceLine> lines_;
    int endLine_;
    std::size_t next_ = 0;
};

// The picture file of a header and the two layers: the header, the length
// of the screen data, then a character and its attribute for every cell.
std::vector<std::uint8_t> Assemble(const ImageHeader& header, const Layer& glyphs, const Layer& keys,
                                   const Legend& legend) {
    const ImageHeaderBytes head = HeaderBytes(header);
    std::vector<std::uint8_t> image(head.begin(), head.end());
    image.reserve(kImageFileSize);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            image.push_back(CharacterOf(glyphs.rows[r][c], glyphs.firstLine + row));
            image.push_back(legend.AttributeOf(keys.rows[r][c], keys.firstLine + row));
        }
    }
    return image;
}

}  // namespace

SourceError::SourceError(int line, int column, const std::string& message)
    : Failure("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message),
      line_(line),
      column_(column) {}

std::vector<std::uint8_t> CompilePicture(std::string_view source) {
    SourceReader reader(source);
    const ImageHeader header = reader.Header();
    const Legend legend = reader.ReadLegend();
    const Layer glyphs = reader.ReadLayer("picture");
    const Layer keys = reader.ReadLayer("colours");
    reader.ExpectEnd();
    return Assemble(header, glyphs, keys, legend);
}

std::string DecompilePicture(std::span<const std::uint8_t> image) {
    const std::optional<ImageHeader> header =
        image.size() == kImageFileSize ? std::optional(ReadImageHeader(image.first<kImageHeaderSize>())) : std::nullopt;
    if (!header || header->length != kImageScreenBytes) {
        throw Failure(
            "not a whole-screen picture: one holds a 7-byte header with the length 4000 and "
            "then 4000 bytes, 4007 in all; this file holds " +
            std::to_string(image.size()) + " bytes");
    }
    const std::span<const std::uint8_t> data = image.subspan(kImageHeaderSize);

    // Keys go to attributes in the order in which they first appear, which
    // makes the legend and the colour rows canonical.
    const std::vector<std::string> alphabet = KeyAlphabet();
    std::array<int, 256> keyOf{};
    keyOf.fill(-1);
    std::vector<std::uint8_t> order;
    for (std::size_t cell = 0; cell < kImageScreenBytes / 2; ++cell) {
        std::uint8_t attribute = data[2 * cell + 1];
        if (keyOf[attribute] < 0) {
            keyOf[attribute] = static_cast<int>(order.size());
            order.push_back(attribute);
        }
    }

    std::string out(kCanonicalIntro);
    out += '\n';
    if (*header != ImageHeader{}) {
        char line[32];
        std::snprintf(line, sizeof line, "header %02X %04X %04X\n\n", header->kind, header->segment, header->offset);
        out += line;
    }
    out += "legend\n";
    for (std::size_t k = 0; k < order.size(); ++k) {
        out += alphabet[k];
        out += " = " + DescribeAttribute(order[k]) + '\n';
    }
    out += "\npicture\n";
    for (int row = 0; row < kRows; ++row) {
        out += '|';
        for (int column = 0; column < kColumns; ++column) {
            std::uint8_t ch = data[2 * static_cast<std::size_t>(row * kColumns + column)];
            if (ch == 0) {
                out += kNullGlyphUtf8;
            } else {
                out += cp437::ToUtf8(ch);
            }
        }
        out += "|\n";
    }
    out += "\ncolours\n";
    for (int row = 0; row < kRows; ++row) {
        out += '|';
        for (int column = 0; column < kColumns; ++column) {
            std::uint8_t attribute = data[2 * static_cast<std::size_t>(row * kColumns + column) + 1];
            out += alphabet[static_cast<std::size_t>(keyOf[attribute])];
        }
        out += "|\n";
    }
    return out;
}

}  // namespace qsl::qslscreen
