// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/profile_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "files/failure.h"
#include "files/file_io.h"

namespace qsl {

namespace {

constexpr int kFieldCount = 11;
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';
constexpr char kEndOfFile = '\x1A';

// The fields in file order, so reading and writing walk the same list.
template <typename Profile>
auto Fields(Profile& p) {
    return std::array{&p.firstName,    &p.ownCall,      &p.rigInfo,       &p.antennaInfo,
                      &p.pleasePhrase, &p.thanksPhrase, &p.confirmPhrase, &p.contactOnPhrase,
                      &p.mhzOfPhrase,  &p.atPhrase,     &p.reportPhrase};
}

// The bytes of a profile file as the reader sees them: NUL bytes vanish and a
// byte 1A ends the file. Bytes are pulled in blocks only as far as needed.
class ByteSource {
public:
    // `fill` stores up to `size` bytes at `into` and returns how many (0 at
    // the end); it throws on a read error.
    explicit ByteSource(std::function<std::size_t(char* into, std::size_t size)> fill) : fill_(std::move(fill)) {}

    bool AtEnd() {
        SkipNuls();
        return ended_;
    }
    // The next byte; only valid when !AtEnd().
    char Peek() { return buffer_[position_]; }
    void Advance() { ++position_; }

private:
    void SkipNuls() {
        while (!ended_) {
            if (position_ == length_) {
                length_ = fill_(buffer_.data(), buffer_.size());
                position_ = 0;
                if (length_ == 0) {
                    ended_ = true;
                    break;
                }
            }
            const char next = buffer_[position_];
            if (next == kEndOfFile) {
                ended_ = true;
            } else if (next == '\0') {
                ++position_;
            } else {
                break;
            }
        }
    }

    std::function<std::size_t(char*, std::size_t)> fill_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
};

// Uses up a CR and the one LF that may directly follow it.
void TakeCrLf(ByteSource& in) {
    in.Advance();
    if (!in.AtEnd() && in.Peek() == kLf) in.Advance();
}

// Collects one raw field and uses up what ends it (see the quoted and
// unquoted rules of the file format).
std::string ReadRawField(ByteSource& in) {
    std::string raw;
    if (in.Peek() == kQuote) {
        raw.push_back(kQuote);
        in.Advance();
        while (!in.AtEnd() && in.Peek() != kQuote) {
            raw.push_back(in.Peek());
            in.Advance();
        }
        if (in.AtEnd()) return raw;
        in.Advance();  // the closing quote
        while (!in.AtEnd() && in.Peek() == kBlank) in.Advance();
        if (in.AtEnd()) return raw;
        if (in.Peek() == kComma) {
            in.Advance();
        } else if (in.Peek() == kCr) {
            TakeCrLf(in);
        }
        // Any other byte ends the field and starts the next one.
        return raw;
    }
    bool afterLf = false;
    while (!in.AtEnd()) {
        const char next = in.Peek();
        if (next == kLf) {
            afterLf = true;  // dropped; a line break inside the field
            in.Advance();
            continue;
        }
        if (next == kCr && afterLf) {
            afterLf = false;  // the CR of an LF CR pair is dropped too
            in.Advance();
            continue;
        }
        afterLf = false;
        if (next == kComma) {
            in.Advance();
            break;
        }
        if (next == kCr) {
            TakeCrLf(in);
            break;
        }
        raw.push_back(next);
        in.Advance();
    }
    return raw;
}

// The value inside a raw field: leading blanks, tabs and LFs go; a quote
// opens a quoted value, otherwise trailing blanks go.
std::string ValueOf(std::string_view raw) {
    std::size_t start = 0;
    while (start < raw.size() && (raw[start] == kBlank || raw[start] == kTab || raw[start] == kLf)) ++start;
    raw.remove_prefix(start);
    if (!raw.empty() && raw.front() == kQuote) {
        raw.remove_prefix(1);
        return std::string(raw.substr(0, raw.find(kQuote)));
    }
    const std::size_t last = raw.find_last_not_of(kBlank);
    return std::string(last == std::string_view::npos ? std::string_view() : raw.substr(0, last + 1));
}

// Reads eleven fields and stores them only when all are there.
void ReadFields(StationProfile& profile, ByteSource& in) {
    std::array<std::string, kFieldCount> values;
    for (std::string& value : values) {
        while (!in.AtEnd() && in.Peek() == kBlank) in.Advance();
        if (in.AtEnd()) throw Failure("Input past end of file");
        value = ValueOf(ReadRawField(in));
    }
    auto fields = Fields(profile);
    for (std::size_t i = 0; i < values.size(); ++i) *fields[i] = std::move(values[i]);
}

}  // namespace

void ParseProfile(StationProfile& profile, std::string_view bytes) {
    ByteSource in([&bytes](char* into, std::size_t size) {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(into, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    });
    ReadFields(profile, in);
}

void LoadProfile(StationProfile& profile, const std::string& path) {
    // Opened without waiting, and only a plain file is read: a named pipe or
    // a device in the file's place could otherwise hold the start for ever.
    const ReadFile file = OpenPlainFile(path);
    ByteSource in([&file](char* into, std::size_t size) { return ReadSome(file.handle.get(), into, size); });
    ReadFields(profile, in);
}

namespace {

// The file has no escape for a double quote. A value that holds one can only
// come from a hand-edited unquoted field, and written unquoted again it
// reads back whole, as long as nothing in it would end or trim the field.
bool WrittenUnquoted(std::string_view value) {
    if (value.find(kQuote) == std::string_view::npos) return false;
    if (value.find_first_of(std::string_view(",\r\n\x1A\0", 5)) != std::string_view::npos) return false;
    const char first = value.front();
    return first != kBlank && first != kTab && first != kQuote && value.back() != kBlank;
}

}  // namespace

std::string FormatProfile(const StationProfile& profile) {
    std::string line;
    for (const std::string* field : Fields(profile)) {
        if (!line.empty()) line.push_back(kComma);
        if (WrittenUnquoted(*field)) {
            line += *field;
            continue;
        }
        line.push_back(kQuote);
        line += *field;
        line.push_back(kQuote);
    }
    line += "\r\n";
    return line;
}

void SaveProfile(const StationProfile& profile, const std::string& path) {
    FileOutput output;
    SaveProfile(profile, path, output);
}

void SaveProfile(const StationProfile& profile, const std::string& path, FileOutput& output) {
    ReplaceFileWhole(path, FormatProfile(profile), output);
}

}  // namespace qsl
