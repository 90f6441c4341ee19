// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ADI files, the plain-text form of the Amateur Data Interchange Format that
// log programs exchange contacts in: an optional header ended by <EOH>, then
// records of <NAME:LENGTH[:TYPE]>value fields, each ended by <EOR>.
//
// The reader takes what real logs write (tags in any case, a free-text
// header or none, CR LF or LF, fields spread over lines, blanks inside field
// names) and goes on past a broken record, reporting it. It hands each
// record over as a view into the bytes it reads, so that a large log is read
// at the speed of the disk and without keeping it; a Record keeps one. The
// writer writes what the reader reads back field for field. Values are kept
// as the bytes of the file; see adif/code_page.h for turning them into the
// label's code page.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qsl::adif {

// A field that owns its texts: the header's fields, and fields given to a
// Record.
struct Field {
    std::string name;   // upper case, as the reader keeps it: "CALL", "APP_N1MM_EXCHANGE1"
    std::string value;  // the data bytes, exactly as many as the tag said
    std::string type;   // the type indicator ("N", "D", ...), or empty
    friend bool operator==(const Field&, const Field&) = default;
};

// A field as it stands in bytes that someone else keeps.
struct FieldView {
    std::string_view name;
    std::string_view value;
    std::string_view type;
    friend bool operator==(const FieldView&, const FieldView&) = default;
};

// True when two field names are the same name: ADIF's names are compared
// without regard to case (the letters of ASCII; other bytes as they are).
bool SameName(std::string_view a, std::string_view b);

// The fields of one record as a reader gathers them, with what makes
// finding them by name quick, made at the first Find.
class RecordFields {
public:
    void Clear() {
        count_ = 0;
        indexed_ = false;
    }
    void Add(const FieldView& field) {
        if (count_ == room_) Grow();
        fields_[count_++] = field;
    }
    bool empty() const { return count_ == 0; }
    std::span<const FieldView> fields() const { return {fields_.data(), count_}; }
    // The value of the first field of that name, or nothing.
    std::optional<std::string_view> Find(std::string_view name) const;

private:
    static constexpr std::size_t kSlots = 32;
    void Grow();
    void Index() const;

    std::vector<FieldView> fields_;  // the first count_ are the record's
    std::size_t count_ = 0;
    std::size_t room_ = 0;  // fields_.size(), kept apart as each Add asks for it
    // Made at the first Find: the key of each field, the first field of
    // each slot of keys, and the field after each in its slot, in file
    // order.
    mutable bool indexed_ = false;
    mutable std::vector<std::uint32_t> keys_;
    mutable std::array<std::uint32_t, kSlots> first_{};
    mutable std::vector<std::uint32_t> next_;
};

// One contact as the reader sees it: its fields in file order, the names as
// the file writes them. Valid only as long as the bytes it views, and the
// reader's fields: for the call it is handed to.
class RecordView {
public:
    RecordView() = default;
    // `number` and `offset`: where the record stands in its file (its
    // 1-based number and the byte of its first tag), 0 when it is in none.
    explicit RecordView(const RecordFields& fields, std::size_t number = 0, std::size_t offset = 0)
        : fields_(&fields), number_(number), offset_(offset) {}

    std::span<const FieldView> fields() const {
        return fields_ != nullptr ? fields_->fields() : std::span<const FieldView>();
    }
    // The value of the first field of that name, or nothing.
    std::optional<std::string_view> Find(std::string_view name) const {
        return fields_ != nullptr ? fields_->Find(name) : std::nullopt;
    }
    // The value, or the empty text.
    std::string_view Value(std::string_view name) const { return Find(name).value_or(std::string_view()); }
    bool Has(std::string_view name) const { return Find(name).has_value(); }
    std::size_t number() const { return number_; }
    std::size_t offset() const { return offset_; }

private:
    const RecordFields* fields_ = nullptr;
    std::size_t number_ = 0, offset_ = 0;
};

// Finds the fields of a few names, named once, in one pass over a record's
// fields: for a caller that reads the same fields of every record of a
// log. What it picks is what Find gives for each name.
class FieldPicker {
public:
    static constexpr std::size_t kMostNames = 16;
    class Memo;
    // The value of the first field of each name, in the order of the names;
    // nothing where the record has none.
    class Values {
    public:
        std::optional<std::string_view> operator[](std::size_t at) const {
            return (found_ >> at & 1) != 0 ? std::optional(values_[at]) : std::nullopt;
        }
        // The value, or the empty text.
        std::string_view Value(std::size_t at) const {
            return (found_ >> at & 1) != 0 ? values_[at] : std::string_view();
        }
        bool Has(std::size_t at) const { return (found_ >> at & 1) != 0; }
        // The record holds the field of that name more than once.
        bool Twice(std::size_t at) const { return (twice_ >> at & 1) != 0; }
        bool AnyTwice() const { return twice_ != 0; }
        void Set(std::size_t at, std::optional<std::string_view> value) {
            if (!value) return;
            values_[at] = *value;
            found_ |= std::uint32_t{1} << at;
        }

    private:
        friend class FieldPicker;
        // One more than the names: where the fields that are none of them
        // land, so that a field is taken without a branch on what it is.
        std::array<std::string_view, kMostNames + 1> values_;
        std::uint32_t found_ = 0;  // a bit for each value there, the first name's lowest
        std::uint32_t twice_ = 0;  // a bit for each name that stood more than once
    };

    // What a picker has learnt of the names a log spells, so that each field
    // of a record costs about a compare, whatever it is: the caller keeps
    // one over the records of a log.
    class Memo {
    public:
        Memo();
        ~Memo();
        Memo(Memo&&) noexcept;
        Memo& operator=(Memo&&) noexcept;

    private:
        friend class FieldPicker;
        struct Table;
        std::unique_ptr<Table> table_;  // made at the first Pick
    };

    // `names`: different names, at most kMostNames; their texts must
    // outlive the picker.
    explicit FieldPicker(std::span<const std::string_view> names);
    void Pick(const RecordView& record, Values& values) const;
    // The same, quicker for the records of one log. A memo serves one
    // picker: given to another, it starts over.
    void Pick(const RecordView& record, Values& values, Memo& memo) const;

private:
    // The place among the names of the name `name` is, or kMostNames.
    std::size_t PlaceOf(std::string_view name) const;
    static void Take(Values& values, std::uint32_t& found, std::uint32_t& twice, std::size_t place,
                     std::string_view value);
    static constexpr std::size_t kSlots = 64;  // a power of two, well above kMostNames
    struct Slot {
        std::uint32_t key = 0;  // the key of the name (see adif.cpp)
        std::uint8_t name = 0;  // 1 + its place among the names; 0: a free slot
    };
    std::array<std::string_view, kMostNames> names_{};
    std::size_t count_ = 0;
    std::array<Slot, kSlots> slots_{};  // open addressing: a key's names follow its slot
};

// One contact that keeps its fields, in file order. Its texts stand in one
// block, so that a record costs little more than its bytes.
class Record {
public:
    Record() = default;
    explicit Record(const std::vector<Field>& fields);
    // The fields of `view`, their names and types in upper case as the
    // reader keeps them.
    explicit Record(const RecordView& view);

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    FieldView field(std::size_t index) const;

    // The fields in order, as views into the record (valid until it changes).
    class Fields {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = FieldView;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = FieldView;
            iterator() = default;
            iterator(const Record* record, std::size_t index) : record_(record), index_(index) {}
            FieldView operator*() const { return record_->field(index_); }
            iterator& operator++() {
                ++index_;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++index_;
                return before;
            }
            friend bool operator==(const iterator&, const iterator&) = default;

        private:
            const Record* record_ = nullptr;
            std::size_t index_ = 0;
        };
        explicit Fields(const Record& record) : record_(&record) {}
        iterator begin() const { return {record_, 0}; }
        iterator end() const { return {record_, record_->size()}; }
        std::size_t size() const { return record_->size(); }
        FieldView operator[](std::size_t index) const { return record_->field(index); }

    private:
        const Record* record_;
    };
    Fields fields() const { return Fields(*this); }

    // The value of the first field of that name (without regard to case),
    // or nothing.
    std::optional<std::string_view> Find(std::string_view name) const;
    std::string_view Value(std::string_view name) const { return Find(name).value_or(std::string_view()); }
    // The value as a text of its own, or the empty string.
    std::string Get(std::string_view name) const { return std::string(Value(name)); }
    bool Has(std::string_view name) const { return Find(name).has_value(); }
    // Replaces the field's value, or adds the field at the end (its name in
    // upper case).
    void Set(std::string_view name, std::string_view value, std::string_view type = {});
    void Erase(std::string_view name);

    friend bool operator==(const Record& a, const Record& b);

private:
    // Where a field's name, type and value stand in `text_`, one after the other.
    struct Slot {
        std::uint32_t at = 0;
        std::uint32_t name = 0, type = 0, value = 0;
    };
    enum class Case { AsGiven, UpperName, UpperNameAndType };
    void Append(std::string_view name, std::string_view type, std::string_view value, Case letters);
    Slot Store(std::string_view name, std::string_view type, std::string_view value, Case letters);
    void Forget(const Slot& slot);

    std::string text_;
    std::vector<Slot> slots_;
    std::size_t unused_ = 0;  // bytes of text_ that no slot names any more
};

// The most that one tag, one value or the text between two fields (the
// header's free text too) may hold. Past it the reader reports a problem and
// keeps none of the text, so that no file costs more memory than its own
// bytes and a few times this. A log's longest value, a comment, holds some
// kilobytes.
inline constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
// The most that one record may hold from its first tag to its <EOR>: a read
// piece by piece keeps no more than this and a piece.
inline constexpr std::size_t kMaxRecordBytes = 2 * kMaxTextBytes;
// No readable file runs on for longer than this without a '<' (a tag, its
// value and the text after it, each at most kMaxTextBytes): a stream that
// does is no ADIF file, and is not read on.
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
    std::size_t headerEnd = 0;        // offset past that <EOH>
    std::vector<Record> records;      // every whole record, in file order (Read only)
    std::vector<Problem> problems;    // the broken ones, in file order
    std::size_t endOfLastRecord = 0;  // offset past the <EOR> (or <EOH>) that ends the last record read
    // The bytes end inside something that bytes written after them would be
    // read into: a record without its <EOR>, a tag that never closes, a
    // broken record with no <EOR> after it, or a value whose length reaches
    // past the end (by `valueShortBy` bytes).
    bool endsOpen = false;
    std::size_t valueShortBy = 0;
    // A stream stopped early: it ran on for more than kMaxRunWithoutTag
    // without a tag (its problem says so).
    bool stopped = false;
};

// Where the bytes given to a reader begin: at the start of a file, where a
// header may stand, or between two records of one.
//
// A file's header is what stands before its first <EOH> tag, when that
// comes before the first <EOR>: free text up to the first '<' (a file whose
// first character is '<' has none), then header fields. An <EOH> inside a
// value is part of the value; a file that starts with a record has no
// header.
enum class Start { FileStart, BetweenRecords };

// What a reader hands each whole record to. The view lives for the call.
using RecordSink = std::function<void(const RecordView&)>;

// Reads the bytes of an ADI file. Never throws for its content: what is
// broken lands in `problems` and every whole record before and after it is
// read.
File Read(std::string_view bytes);
// As Read, but each whole record goes to `onRecord` the moment it is read
// instead of into `records`.
File ReadEach(std::string_view bytes, const RecordSink& onRecord, Start start = Start::FileStart);
// As ReadEach, for a file read piece by piece through `read` (which fills
// the buffer it is given and returns the bytes it put there, 0 at the end):
// no more of the file is kept than a piece and the record being read (the
// bytes of a broken one are skipped as they come). Offsets are those of the
// whole file; the file reads as it does whole, whatever the pieces. A run of
// more than kMaxRunWithoutTag bytes without a tag stops the read.
File ReadStream(const std::function<std::size_t(char*, std::size_t)>& read, const RecordSink& onRecord,
                Start start = Start::FileStart, std::size_t pieceSize = 1 << 20);

// A piece of a file as ReadPieces reads it.
struct Piece {
    std::string_view bytes;
    bool last = false;  // the file ends with these bytes
};
// Where ReadPieces takes its pieces from. Each call gives `kept`, the end of
// the piece before that the reader still needs (empty at the first call),
// and right after it the file's next bytes: at least one, and at least as
// many as `kept` holds, unless the file ends first. The bytes stay as they
// are until the next call.
using PieceSource = std::function<Piece(std::string_view kept)>;
// As ReadStream, for pieces that `source` keeps in storage of its own.
File ReadPieces(const PieceSource& source, const RecordSink& onRecord, Start start = Start::FileStart);

// The header as the writer writes it: the free text on a line of its own
// (when there is one), the header fields, <EOH>.
std::string FormatHeader(const File& file);
// One record on one line: its fields, then <EOR> and CR LF.
std::string FormatRecord(const Record& record);
// The same, added to the end of `out`; and the number of bytes it adds, so
// that the text of many records can be made in one piece.
void AppendRecord(std::string& out, const Record& record);
std::size_t FormattedSize(const Record& record);
// Header and records. Throws std::invalid_argument for a field name that no
// reader could read back (see IsFieldName) or header text that holds '<'.
std::string Write(const File& file);

// True when `name` may stand in a tag: not empty, no blank at either end,
// no control character and none of , : < >. Blanks inside are fine, as ADIF
// allows ("SEQ (S)").
bool IsFieldName(std::string_view name);

}  // namespace qsl::adif
