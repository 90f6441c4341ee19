#pragma once
// ADI files, the plain-text form of the Amateur Data Interchange Format that
// log programs exchange contacts in: an optional header ended by <EOH>, then
// records of <NAME:LENGTH[:TYPE]>value fields, each ended by <EOR>.
//
// The reader takes what real logs write (tags in any case, a free-text
// header or none, CR LF or LF, fields spread over lines) and goes on past a
// broken record, reporting it. The writer writes what the reader reads back
// field for field. Values are kept as the bytes of the file; see
// adif/text.h for turning them into the label's code page.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qsl::adif {

struct Field {
    std::string name;   // upper case, as the reader keeps it: "CALL", "APP_N1MM_EXCHANGE1"
    std::string value;  // the data bytes, exactly as many as the tag said
    std::string type;   // the type indicator ("N", "D", ...), or empty
    friend bool operator==(const Field&, const Field&) = default;
};

// One contact: its fields in file order.
class Record {
public:
    Record() = default;
    explicit Record(std::vector<Field> fields) : fields_(std::move(fields)) {}

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

    // The field's value, or nullptr when the record has no such field.
    // Names are compared without regard to case.
    const std::string* Find(std::string_view name) const;
    // The value, or the empty string.
    std::string Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // Replaces the field's value, or adds the field at the end.
    void Set(std::string_view name, std::string value, std::string type = {});
    void Erase(std::string_view name);
    void Add(Field field) { fields_.push_back(std::move(field)); }

    friend bool operator==(const Record&, const Record&) = default;

private:
    std::vector<Field> fields_;
};

// The most that one tag, one value or the text between two fields (the
// header's free text too) may hold. Past it the reader reports a problem and
// keeps none of the text, so that no file costs more memory than its own
// bytes and a few times this. A log's longest value, a comment, holds some
// kilobytes.
inline constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
// No readable file runs on for longer than this without a '<' (a tag, its
// value and the text after it, each at most kMaxTextBytes): a stream that
// does is no ADIF file, and need not be read to its end.
inline constexpr std::size_t kMaxRunWithoutTag = 3 * kMaxTextBytes;

// A record the reader could not take whole, or a header it could not read.
struct Problem {
    std::size_t record = 0;  // 1-based number of the record among those of the file; 0: the header
    std::size_t offset = 0;  // byte offset in the file where the fault was seen
    std::string message;     // "a length runs past the end of the file", ...
    // "record 3 at byte 120: a length runs past the end of the file", or
    // "the header at byte 0: ..."
    std::string Text() const;
};

struct File {
    std::string headerText;           // the free text of the header, as it stands
    std::vector<Field> headerFields;  // ADIF_VER, PROGRAMID, ...
    bool hasHeader = false;           // the file had an <EOH>
    std::vector<Record> records;      // every whole record, in file order
    std::vector<Problem> problems;    // the broken ones, in file order
    std::size_t endOfLastRecord = 0;  // offset past the <EOR> (or <EOH>) that ends the last record read
    // The bytes end inside something that bytes written after them would be
    // read into: a record without its <EOR>, a tag that never closes, a
    // broken record with no <EOR> after it, or a value whose length reaches
    // past the end (by `valueShortBy` bytes).
    bool endsOpen = false;
    std::size_t valueShortBy = 0;
};

// Where the bytes given to a reader begin: at the start of a file, where a
// header may stand, or between two records of one.
enum class Start { FileStart, BetweenRecords };

// Reads the bytes of an ADI file. Never throws for its content: what is
// broken lands in `problems` and every whole record before and after it is
// read.
File Read(std::string_view bytes);
// As Read, but each whole record goes to `onRecord` the moment it is read
// instead of into `records`: a large log is read without keeping it all.
File ReadEach(std::string_view bytes, const std::function<void(Record&&)>& onRecord, Start start = Start::FileStart);
// As ReadEach, for a file read piece by piece through `read` (which fills
// the buffer it is given and returns the bytes it put there, 0 at the end):
// no more of the file is kept than a piece and the record being read.
// Offsets are those of the whole file. A file that starts with a tag has a
// header only when its first piece holds the <EOH>.
File ReadStream(const std::function<std::size_t(char*, std::size_t)>& read,
                const std::function<void(Record&&)>& onRecord, Start start = Start::FileStart,
                std::size_t pieceSize = 1 << 20);

// The header as the writer writes it: the free text on a line of its own
// (when there is one), the header fields, <EOH>.
std::string FormatHeader(const File& file);
// One record on one line: its fields, then <EOR> and CR LF.
std::string FormatRecord(const Record& record);
// Header and records. Throws std::invalid_argument for a field name that no
// reader could read back (empty, or holding a blank, ':', '<', '>' or ',')
// or header text that holds '<'.
std::string Write(const File& file);

// The length of the part of `bytes` that ends with its last whole record
// (or the header): all of it, unless an append was cut short and left the
// start of a record behind.
std::size_t WholeLength(std::string_view bytes);

// True when `name` may stand in a tag.
bool IsFieldName(std::string_view name);

}  // namespace qsl::adif
