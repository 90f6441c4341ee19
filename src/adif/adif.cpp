#include "adif/adif.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>

namespace qsl::adif {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Upper(c);
    return out;
}

// The texts of the problems past kMaxTextBytes, which they name as "16 MiB".
std::string Bound() { return std::to_string(kMaxTextBytes >> 20) + " MiB"; }
std::string FieldTooLong() { return "a field longer than " + Bound(); }
std::string TooMuchBetween() { return "more than " + Bound() + " of text between fields"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Where `word` ("<eor>") starts at or after `from`, whatever its case, or npos.
std::size_t FindTag(std::string_view bytes, std::string_view word, std::size_t from) {
    for (std::size_t at = bytes.find('<', from); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
        if (bytes.size() - at >= word.size() && SameName(bytes.substr(at, word.size()), word)) return at;
    }
    return std::string_view::npos;
}

// One <...> as read: the name, the length and the type, or what is wrong.
struct Tag {
    std::size_t start = 0;      // offset of '<'
    std::size_t dataStart = 0;  // offset after '>'
    std::string name;
    bool hasLength = false;
    std::size_t length = 0;
    std::string type;
    std::string fault;  // non-empty: the tag cannot be read
};

Tag ReadTag(std::string_view bytes, std::size_t start) {
    Tag tag;
    tag.start = start;
    const std::size_t limit = std::min(bytes.size(), start + 1 + kMaxTextBytes);
    std::size_t end = start + 1;
    while (end < limit && bytes[end] != '>' && bytes[end] != '<') ++end;
    if (end == limit && limit < bytes.size()) {
        tag.fault = "a tag longer than " + Bound();
        return tag;
    }
    if (end == bytes.size() || bytes[end] != '>') {
        tag.fault = "a tag that never closes";
        return tag;
    }
    tag.dataStart = end + 1;
    const std::string_view inside = bytes.substr(start + 1, end - start - 1);
    const std::size_t colon = inside.find(':');
    tag.name = UpperCase(inside.substr(0, colon));
    while (!tag.name.empty() && IsBlank(tag.name.back())) tag.name.pop_back();
    if (colon == std::string_view::npos) return tag;
    std::string_view rest = inside.substr(colon + 1);
    const std::size_t second = rest.find(':');
    std::string_view digits = rest.substr(0, second);
    while (!digits.empty() && IsBlank(digits.back())) digits.remove_suffix(1);
    if (second != std::string_view::npos) tag.type = UpperCase(rest.substr(second + 1));
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        tag.fault = "a tag with a length that is not a number";
        return tag;
    }
    tag.hasLength = true;
    for (char c : digits) tag.length = tag.length * 10 + static_cast<std::size_t>(c - '0');
    return tag;
}

// Reads fields from `bytes` between `from` and `to`. Used for the header,
// which is read as well as it goes: a broken header field is only skipped,
// and only text past kMaxTextBytes is a problem.
std::vector<Field> ReadHeaderFields(std::string_view bytes, std::size_t from, std::size_t to,
                                    std::vector<Problem>& problems) {
    std::vector<Field> fields;
    const std::string_view region = bytes.substr(0, to);
    std::size_t position = from;  // where the text since the last field starts
    for (std::size_t at = region.find('<', from); at != std::string_view::npos;) {
        if (at - position > kMaxTextBytes) problems.push_back({0, position, TooMuchBetween()});
        const Tag tag = ReadTag(region, at);
        if (!tag.fault.empty() || !tag.hasLength || tag.dataStart + tag.length > region.size()) {
            position = at;
            at = region.find('<', at + 1);
            continue;
        }
        if (tag.length > kMaxTextBytes) {
            problems.push_back({0, at, FieldTooLong()});
        } else if (IsFieldName(tag.name)) {
            fields.push_back({tag.name, std::string(region.substr(tag.dataStart, tag.length)), tag.type});
        }
        position = tag.dataStart + tag.length;
        at = region.find('<', position);
    }
    if (to - position > kMaxTextBytes) problems.push_back({0, position, TooMuchBetween()});
    return fields;
}

}  // namespace

const std::string* Record::Find(std::string_view name) const {
    for (const Field& field : fields_) {
        if (SameName(field.name, name)) return &field.value;
    }
    return nullptr;
}

std::string Record::Get(std::string_view name) const {
    const std::string* value = Find(name);
    return value ? *value : std::string();
}

void Record::Set(std::string_view name, std::string value, std::string type) {
    for (Field& field : fields_) {
        if (SameName(field.name, name)) {
            field.value = std::move(value);
            field.type = std::move(type);
            return;
        }
    }
    fields_.push_back({UpperCase(name), std::move(value), std::move(type)});
}

void Record::Erase(std::string_view name) {
    std::erase_if(fields_, [&](const Field& field) { return SameName(field.name, name); });
}

std::string Problem::Text() const {
    return (record == 0 ? "the header" : "record " + std::to_string(record)) + " at byte " + std::to_string(offset) +
           ": " + message;
}

bool IsFieldName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return IsBlank(c) || c == ':' || c == '<' || c == '>' || c == ',' || static_cast<unsigned char>(c) < 0x20;
    });
}

File Read(std::string_view bytes) {
    std::vector<Record> records;
    File file = ReadEach(bytes, [&records](Record&& record) { records.push_back(std::move(record)); });
    file.records = std::move(records);
    return file;
}

namespace {

// What ReadPart leaves for a read that goes on.
struct PartEnd {
    std::size_t resume = 0;  // where the next read starts: the end of the last whole record
    std::size_t read = 0;    // records and broken records read before `resume`
};

// Reads the records of `bytes`, numbering them from `firstNumber`.
// `header`: the bytes begin a file, so a header may stand first. Not
// `final`: more bytes follow, so a record, tag or value that the bytes end
// inside stops the read at the end of the last whole record, from where it
// goes on once more bytes are there.
File ReadPart(std::string_view bytes, bool header, bool final, std::size_t firstNumber,
              const std::function<void(Record&&)>& onRecord, PartEnd& end) {
    File file;
    std::size_t position = 0;
    end = {bytes.size(), 0};

    // A header is whatever stands before the first <EOH>: free text up to
    // its first tag, then header fields. A file that starts with a record
    // has none.
    const std::size_t endOfHeader = header ? FindTag(bytes, "<eoh>", 0) : std::string_view::npos;
    if (endOfHeader != std::string_view::npos) {
        const std::size_t firstTag = std::min(bytes.find('<'), endOfHeader);
        file.hasHeader = true;
        if (firstTag > kMaxTextBytes) {
            file.problems.push_back({0, 0, TooMuchBetween()});
        } else {
            file.headerText = std::string(bytes.substr(0, firstTag));
        }
        file.headerFields = ReadHeaderFields(bytes, firstTag, endOfHeader, file.problems);
        position = endOfHeader + 5;
        file.endOfLastRecord = position;
    }

    std::size_t number = firstNumber;  // the record being read
    std::size_t done = 0;              // records and broken records read up to endOfLastRecord
    std::size_t recordStart = 0;       // where its first field stands
    std::vector<Field> fields;
    auto recordEnds = [&](std::size_t at) {
        ++number;
        file.endOfLastRecord = at;
        done = number - firstNumber;
    };
    // The bytes end inside the record being read: bytes after them would be
    // taken into it. True when the read stops here for more bytes.
    auto endsOpen = [&] {
        file.endsOpen = true;
        if (final) return false;
        // What was found past the last whole record is found again when the
        // read goes on from there.
        std::erase_if(file.problems, [&](const Problem& problem) { return problem.offset >= file.endOfLastRecord; });
        end = {file.endOfLastRecord, done};
        return true;
    };
    // Drops the record being read and goes on after the next <EOR>. False
    // when the read stops for more bytes.
    auto skipBroken = [&](std::size_t offset, std::string message, std::size_t searchFrom) {
        file.problems.push_back({number, offset, std::move(message)});
        fields.clear();
        const std::size_t eor = FindTag(bytes, "<eor>", searchFrom);
        if (eor == std::string_view::npos) {
            position = bytes.size();
            if (endsOpen()) return false;
            ++number;
            return true;
        }
        position = eor + 5;
        recordEnds(position);
        return true;
    };

    for (;;) {
        const std::size_t at = bytes.find('<', position);
        if (at == std::string_view::npos) break;
        // Text between fields is skipped unread; past the bound it is a
        // problem, of the record it stands in or else of the next one.
        if (at - position > kMaxTextBytes) {
            if (!fields.empty()) {
                skipBroken(position, TooMuchBetween(), at);
                continue;
            }
            file.problems.push_back({number, position, TooMuchBetween()});
        }
        const Tag tag = ReadTag(bytes, at);
        if (fields.empty()) recordStart = at;
        if (!tag.fault.empty()) {
            if (!skipBroken(at, tag.fault, at + 1)) return file;
            continue;
        }
        if (!tag.hasLength) {
            if (tag.name == "EOR" && !fields.empty()) {
                onRecord(Record(std::move(fields)));
                fields.clear();
                recordEnds(tag.dataStart);
            }
            // A second <EOH>, or a tag without data that no log needs: skipped.
            position = tag.dataStart;
            continue;
        }
        if (tag.length > bytes.size() - tag.dataStart) {
            // Bytes that follow would be read into the value, whatever the
            // rest of these bytes holds.
            file.valueShortBy = std::max(file.valueShortBy, tag.dataStart + tag.length - bytes.size());
            if (endsOpen()) return file;
            skipBroken(at, "a length runs past the end of the file", tag.dataStart);
            continue;
        }
        if (tag.length > kMaxTextBytes) {
            skipBroken(at, FieldTooLong(), tag.dataStart + tag.length);
            continue;
        }
        if (!IsFieldName(tag.name)) {
            if (!skipBroken(at, "a tag without a field name", tag.dataStart)) return file;
            continue;
        }
        fields.push_back({tag.name, std::string(bytes.substr(tag.dataStart, tag.length)), tag.type});
        position = tag.dataStart + tag.length;
    }
    if (!fields.empty()) {
        if (endsOpen()) return file;
        file.problems.push_back({number, recordStart, "the record ends before its <EOR>"});
    }
    return file;
}

}  // namespace

File ReadEach(std::string_view bytes, const std::function<void(Record&&)>& onRecord, Start start) {
    PartEnd end;
    return ReadPart(bytes, start == Start::FileStart, true, 1, onRecord, end);
}

File ReadStream(const std::function<std::size_t(char*, std::size_t)>& read,
                const std::function<void(Record&&)>& onRecord, Start start, std::size_t pieceSize) {
    File file;
    std::string buffer;
    std::size_t base = 0;    // the offset in the file of buffer[0]
    std::size_t number = 1;  // the number of the first record in the buffer
    bool header = start == Start::FileStart;
    for (bool final = false; !final;) {
        // A piece more; a buffer that holds no whole record grows.
        const std::size_t had = buffer.size();
        buffer.resize(had + std::max(std::max<std::size_t>(pieceSize, 1), had));
        std::size_t got = had;
        while (got < buffer.size()) {
            const std::size_t count = read(buffer.data() + got, buffer.size() - got);
            if (count == 0) {
                final = true;
                break;
            }
            got += count;
        }
        buffer.resize(got);
        // The first <EOH> ends a header, so a file that starts with text
        // waits for it.
        const bool headerEnds = header && FindTag(buffer, "<eoh>", 0) != std::string_view::npos;
        if (header && !final && !headerEnds && (buffer.empty() || buffer.front() != '<')) continue;

        PartEnd end;
        File part = ReadPart(buffer, headerEnds, final, number, onRecord, end);
        if (header) {
            file.hasHeader = part.hasHeader;
            file.headerText = std::move(part.headerText);
            file.headerFields = std::move(part.headerFields);
        }
        for (Problem& problem : part.problems) {
            problem.offset += base;
            file.problems.push_back(std::move(problem));
        }
        if (part.endOfLastRecord > 0) file.endOfLastRecord = base + part.endOfLastRecord;
        file.endsOpen = part.endsOpen;
        file.valueShortBy = part.valueShortBy;
        if (!final && end.resume > 0) {
            buffer.erase(0, end.resume);
            base += end.resume;
            number += end.read;
            header = false;
        }
    }
    return file;
}

std::string FormatHeader(const File& file) {
    if (file.headerText.find('<') != std::string::npos) throw std::invalid_argument("ADIF header text holds '<'");
    std::string out = file.headerText;
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    for (const Field& field : file.headerFields) {
        if (!IsFieldName(field.name)) throw std::invalid_argument("not an ADIF field name: " + field.name);
        out += "<" + field.name + ":" + std::to_string(field.value.size()) +
               (field.type.empty() ? "" : ":" + field.type) + ">" + field.value + "\r\n";
    }
    return out + "<EOH>\r\n";
}

std::string FormatRecord(const Record& record) {
    std::string out;
    for (const Field& field : record.fields()) {
        if (!IsFieldName(field.name)) throw std::invalid_argument("not an ADIF field name: " + field.name);
        if (field.type.find_first_of("<>") != std::string::npos)
            throw std::invalid_argument("not an ADIF type indicator: " + field.type);
        out += "<" + field.name + ":" + std::to_string(field.value.size()) +
               (field.type.empty() ? "" : ":" + field.type) + ">" + field.value + " ";
    }
    return out + "<EOR>\r\n";
}

std::size_t WholeLength(std::string_view bytes) {
    // Only where the records end matters: none of them is kept.
    std::size_t end = ReadEach(bytes, [](Record&&) {}).endOfLastRecord;
    std::size_t rest = end;
    while (rest < bytes.size() && IsBlank(bytes[rest])) ++rest;
    if (rest == bytes.size()) return bytes.size();
    // Keep the line end that follows the last whole record.
    while (end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n')) ++end;
    return end;
}

std::string Write(const File& file) {
    // The reader takes the first <EOH> for the end of a header, so a value
    // that holds one needs a header before it.
    bool needsHeader = file.hasHeader || !file.headerText.empty() || !file.headerFields.empty();
    for (const Record& record : file.records) {
        for (const Field& field : record.fields()) {
            if (FindTag(field.value, "<eoh>", 0) != std::string_view::npos) needsHeader = true;
        }
    }
    for (const Field& field : file.headerFields) {
        if (FindTag(field.value, "<eoh>", 0) != std::string_view::npos)
            throw std::invalid_argument("ADIF header value holds <EOH>");
    }
    std::string out = needsHeader ? FormatHeader(file) : "";
    for (const Record& record : file.records) out += FormatRecord(record);
    return out;
}

}  // namespace qsl::adif
