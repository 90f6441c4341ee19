// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/adif.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"

namespace qsl::adif {

namespace {

// True when two words of name bytes (eight bytes each, in the same order)
// hold the same letters whatever their case, and otherwise the same bytes.
constexpr bool SameFoldedWord(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    const std::uint64_t differ = a ^ b;
    if ((differ & ~(kEachByte * 0x20)) != 0) return false;  // more than the case bit
    // Where they differ, `a` must hold a letter: its bytes that are 'a' to
    // 'z' made lower case, as the high bit of each (no sum carries into the
    // next byte).
    const std::uint64_t lower = (a | kEachByte * 0x20) & kEachByte * 0x7F;
    const std::uint64_t letters =
        (lower + kEachByte * (0x80 - 'a')) & ~(lower + kEachByte * (0x80 - 'z' - 1)) & ~a & kEachByte * 0x80;
    return ((differ << 2) & ~letters) == 0;
}

// SameName, eight bytes at a time, as a log's names are compared with every
// record: inlined where the reader and the picker compare names.
[[gnu::always_inline]] inline bool NamesMatch(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const auto word = [](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (!SameFoldedWord(word(a.data() + at), word(b.data() + at))) return false;
        }
        // The last eight, which may cover bytes compared already.
        return SameFoldedWord(word(a.data() + size - 8), word(b.data() + size - 8));
    }
    // Shorter names in one word: the first four bytes and the last four
    // (which may be the same), or byte by byte.
    const auto shortWord = [size](const char* at) {
        if (size >= 4) {
            std::uint32_t first = 0, last = 0;
            std::memcpy(&first, at, sizeof first);
            std::memcpy(&last, at + size - 4, sizeof last);
            return std::uint64_t{first} | std::uint64_t{last} << 32;
        }
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < size; ++i) word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
        return word;
    };
    return SameFoldedWord(shortWord(a.data()), shortWord(b.data()));
}

// A summary of a name that two names that are the same name share: their
// length and a few of their letters, folded. Names with different keys are
// different names.
constexpr std::uint32_t NameKey(std::string_view name) {
    if (name.empty()) return 0;
    const auto fold = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c) & 0xDF); };
    return static_cast<std::uint32_t>(name.size() & 0xFF) | fold(name.front()) << 8 | fold(name.back()) << 16 |
           fold(name[name.size() / 2]) << 24;
}

// The slot of a key among a record's fields and among a picker's names.
std::size_t FieldSlot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 27; }
constexpr std::size_t NameSlot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 26; }

constexpr std::uint32_t kNoField = 0xFFFFFFFF;

// The texts of the problems past the bounds, which they name as "16 MiB".
std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }
std::string FieldTooLong() { return "a field longer than " + MiB(kMaxTextBytes); }
std::string TooMuchBetween() { return "more than " + MiB(kMaxTextBytes) + " of text between fields"; }
std::string RecordTooLong() { return "a record longer than " + MiB(kMaxRecordBytes); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The bytes a field name may not hold anywhere.
constexpr std::array<bool, 256> kNotInName = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    for (unsigned char c : {':', '<', '>', ',', '\x7f'}) table[c] = true;
    return table;
}();

// Where `word` ("<eor>") starts at or after `from`, whatever its case, or npos.
std::size_t FindTag(std::string_view bytes, std::string_view word, std::size_t from) {
    for (std::size_t at = bytes.find('<', from); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
        if (bytes.size() - at >= word.size() && NamesMatch(bytes.substr(at, word.size()), word)) return at;
    }
    return std::string_view::npos;
}

// One <...> as read: the name, the length and the type, or what is wrong.
struct Tag {
    std::size_t dataStart = 0;  // offset after '>'
    std::string_view name;      // without the blanks around it
    bool hasLength = false;
    std::size_t length = 0;
    std::string_view type;
    const char* fault = nullptr;  // set: the tag cannot be read
    bool faultAtEnd = false;      // the tag runs to the end of the bytes: more bytes may mend it
    bool nameChecked = false;     // the name is known to be one that a tag may hold
};

constexpr const char* kNeverCloses = "a tag that never closes";
constexpr const char* kNotANumber = "a tag with a length that is not a number";
constexpr const char* kNoName = "a tag without a field name";
constexpr const char* kPastTheEnd = "a length runs past the end of the file";

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The bytes that end a name in the common tag, <NAME:LENGTH> or
// <NAME:LENGTH:TYPE> with nothing odd in it: any other byte is part of
// the name.
constexpr std::array<bool, 256> kEndsPlainName = [] {
    std::array<bool, 256> table = kNotInName;
    table[static_cast<unsigned char>('>')] = true;
    table[static_cast<unsigned char>(' ')] = true;
    return table;
}();

// 16 bytes of a file at once, in GCC's and Clang's vectors (which become
// the machine's own), so that the time for a name does not hang on its
// length.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// One bit for each byte of `set` (each 0x00 or 0xFF), the first byte's in
// the lowest bit.
unsigned BitsOf(const Bytes16& set) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(set)));
#else
    std::array<std::uint64_t, 2> halves{};
    std::memcpy(halves.data(), &set, sizeof halves);
    // A bit of its own in each byte, its place that of the byte; their sum,
    // which never carries, gathers them in the top byte.
    constexpr std::uint64_t kOwnBit =
        std::endian::native == std::endian::little ? 0x8040201008040201 : 0x0102040810204080;
    const auto gather = [](std::uint64_t half) {
        return static_cast<unsigned>((half & kOwnBit) * 0x0101010101010101 >> 56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
#endif
}

// Where the name that starts at `at` ends: at the first byte of
// kEndsPlainName, or at the end of the bytes.
[[gnu::always_inline]] inline std::size_t PlainNameEnd(const char* data, std::size_t size, std::size_t at) {
    if (size - at >= 16) {
        Bytes16 v;
        std::memcpy(&v, data + at, sizeof v);
        // The bytes of kEndsPlainName; '<' and '>' differ in one bit alone.
        const unsigned ends = BitsOf((v <= 0x20) | (v == ',') | (v == ':') | ((v | ('<' ^ '>')) == '>') | (v == 0x7F));
        if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends));
        at += 16;
    }
    while (at < size && !kEndsPlainName[static_cast<unsigned char>(data[at])]) ++at;
    return at;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the common tag quickly; false for any other, which the full read
// below takes. Inlined where it is used, so that its tag stays in
// registers.
[[gnu::always_inline]] inline bool ReadPlainTag(std::string_view bytes, std::size_t start, Tag& tag) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    const std::size_t nameEnd = PlainNameEnd(data, size, start + 1);
    // At least the colon, a digit and the '>' after the name.
    if (nameEnd == start + 1 || size - nameEnd < 3 || data[nameEnd] != ':') return false;
    std::size_t at = nameEnd + 1;
    const std::size_t digitsEnd = std::min(size, at + 9);
    std::size_t length = 0;
    for (; at < digitsEnd && IsDigit(data[at]); ++at) length = length * 10 + static_cast<std::size_t>(data[at] - '0');
    if (at == nameEnd + 1 || at == size) return false;
    std::size_t typeStart = at, typeEnd = at;
    if (data[at] == ':') {
        typeStart = ++at;
        while (at < size && data[at] != '>' && data[at] != '<' && data[at] != ':') ++at;
        typeEnd = at;
    }
    if (at == size || data[at] != '>') return false;
    tag.dataStart = at + 1;
    tag.name = std::string_view(data + start + 1, nameEnd - start - 1);
    tag.nameChecked = true;
    tag.hasLength = true;
    tag.length = length;
    tag.type = std::string_view(data + typeStart, typeEnd - typeStart);
    return true;
}

Tag ReadTag(std::string_view bytes, std::size_t start) {
    Tag tag;
    if (ReadPlainTag(bytes, start, tag)) return tag;
    // One pass up to the '>': where the colons stand, and whether the name
    // holds a byte that no name may hold.
    const char* const data = bytes.data();
    const std::size_t limit = std::min(bytes.size(), start + 1 + kMaxTextBytes);
    std::size_t end = start + 1;
    std::size_t colon = std::string_view::npos, second = std::string_view::npos;
    bool oddName = false;
    for (; end < limit; ++end) {
        const char c = data[end];
        if (c == '>' || c == '<') break;
        if (c == ':') {
            if (colon == std::string_view::npos) {
                colon = end;
            } else if (second == std::string_view::npos) {
                second = end;
            }
        } else if (colon == std::string_view::npos) {
            oddName |= kNotInName[static_cast<unsigned char>(c)];
        }
    }
    if (end == limit && limit < bytes.size()) {
        static const std::string tooLong = "a tag longer than " + MiB(kMaxTextBytes);
        tag.fault = tooLong.c_str();
        return tag;
    }
    if (end == bytes.size() || data[end] != '>') {
        tag.fault = kNeverCloses;
        tag.faultAtEnd = end == bytes.size();
        return tag;
    }
    tag.dataStart = end + 1;
    const std::size_t nameEnd = std::min(colon, end);
    tag.name = bytes.substr(start + 1, nameEnd - start - 1);
    if (oddName || tag.name.empty() || tag.name.front() == ' ' || tag.name.back() == ' ') {
        // Blanks around the name are no part of it.
        tag.name = Trimmed(tag.name);
        tag.nameChecked = false;
    } else {
        tag.nameChecked = true;
    }
    if (colon == std::string_view::npos) return tag;
    const std::size_t digitsEnd = std::min(second, end);
    std::string_view digits = bytes.substr(colon + 1, digitsEnd - colon - 1);
    while (!digits.empty() && IsBlank(digits.back())) digits.remove_suffix(1);
    if (second != std::string_view::npos) tag.type = bytes.substr(second + 1, end - second - 1);
    if (digits.empty() || digits.size() > 9) {
        tag.fault = kNotANumber;
        return tag;
    }
    std::size_t length = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            tag.fault = kNotANumber;
            return tag;
        }
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    tag.hasLength = true;
    tag.length = length;
    return tag;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) { return NamesMatch(a, b); }

bool IsFieldName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return kNotInName[static_cast<unsigned char>(c)]; });
}

// ---- RecordView and Record ----

void RecordFields::Grow() {
    fields_.resize(std::max<std::size_t>(16, fields_.size() * 2));
    room_ = fields_.size();
}

std::optional<std::string_view> RecordFields::Find(std::string_view name) const {
    if (!indexed_) Index();
    const std::uint32_t key = NameKey(name);
    for (std::uint32_t at = first_[FieldSlot(key)]; at != kNoField; at = next_[at]) {
        if (keys_[at] == key && NamesMatch(fields_[at].name, name)) return fields_[at].value;
    }
    return std::nullopt;
}

void RecordFields::Index() const {
    first_.fill(kNoField);
    if (keys_.size() < count_) {
        keys_.resize(fields_.size());
        next_.resize(fields_.size());
    }
    // From the last field to the first, so that each slot lists its fields
    // in file order.
    for (std::size_t at = count_; at-- > 0;) {
        keys_[at] = NameKey(fields_[at].name);
        const std::size_t slot = FieldSlot(keys_[at]);
        next_[at] = first_[slot];
        first_[slot] = static_cast<std::uint32_t>(at);
    }
    indexed_ = true;
}

FieldPicker::FieldPicker(std::span<const std::string_view> names) {
    if (names.size() > kMostNames) throw std::invalid_argument("FieldPicker: more names than it holds");
    for (const std::string_view name : names) {
        names_[count_++] = name;
        const std::uint32_t key = NameKey(name);
        std::size_t slot = NameSlot(key);
        while (slots_[slot].name != 0) slot = (slot + 1) % kSlots;
        slots_[slot] = {key, static_cast<std::uint8_t>(count_)};
    }
}

std::size_t FieldPicker::PlaceOf(std::string_view name) const {
    const std::uint32_t key = NameKey(name);
    // The names of this key (two names may share one), up to a free slot.
    for (std::size_t slot = NameSlot(key); slots_[slot].name != 0; slot = (slot + 1) % kSlots) {
        if (slots_[slot].key != key) continue;
        const std::size_t at = slots_[slot].name - 1u;
        if (NamesMatch(name, names_[at])) return at;
    }
    return kMostNames;
}

namespace {

// The bytes of a name of 1 to 16 bytes in two words, which tell it from
// any other name of its length: its first eight bytes and its last eight
// (which overlap below 16), below eight its first four and its last four,
// below four its bytes one by one.
struct Spelling {
    std::uint64_t first = 0, last = 0;
};
[[gnu::always_inline]] inline Spelling SpellingOf(std::string_view name) {
    const char* const at = name.data();
    const std::size_t size = name.size();
    const auto load = [](const char* from, auto word) {
        std::memcpy(&word, from, sizeof word);
        return static_cast<std::uint64_t>(word);
    };
    if (size >= 8) return {load(at, std::uint64_t{}), load(at + size - 8, std::uint64_t{})};
    if (size >= 4) return {load(at, std::uint32_t{}) | load(at + size - 4, std::uint32_t{}) << 32, 0};
    const auto byte = [at](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
    return {byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16, 0};
}

constexpr std::uint32_t kEveryName = (std::uint32_t{1} << FieldPicker::kMostNames) - 1;

}  // namespace

// For each spelling of a name met (of at most 16 bytes), which of the
// picker's names it is, or none. A log spells its names the same way in
// every record, so that each field costs a compare.
struct FieldPicker::Memo::Table {
    static constexpr std::size_t kEntries = 128;  // a power of two, well above a log's names
    static constexpr std::size_t kProbes = 8;     // the entries a spelling may stand in
    struct Entry {
        std::uint64_t first = 0, last = 0;  // the spelling's bytes (see SpellingOf)
        std::uint8_t size = 0;              // its length; 0: a free entry
        std::uint8_t name = 0;              // its place among the names, kMostNames: none of them
    };
    const FieldPicker* picker = nullptr;  // the picker the entries are of
    std::array<Entry, kEntries> entries{};
};

FieldPicker::Memo::Memo() = default;
FieldPicker::Memo::~Memo() = default;
FieldPicker::Memo::Memo(Memo&&) noexcept = default;
FieldPicker::Memo& FieldPicker::Memo::operator=(Memo&&) noexcept = default;

// A field's value is taken when it is the first of its name; the fields of
// no name land beyond the names (the bit of that place is dropped at the
// end). Without a branch: which field is which follows no pattern.
[[gnu::always_inline]] inline void FieldPicker::Take(Values& values, std::uint32_t& found, std::uint32_t& twice,
                                                     std::size_t place, std::string_view value) {
    const std::uint32_t bit = std::uint32_t{1} << place;
    values.values_[(found & bit) == 0 ? place : kMostNames] = value;
    twice |= found & bit;
    found |= bit;
}

void FieldPicker::Pick(const RecordView& record, Values& values) const {
    std::uint32_t found = 0, twice = 0;  // kept out of memory, which the calls may touch
    for (const FieldView& field : record.fields()) Take(values, found, twice, PlaceOf(field.name), field.value);
    values.found_ = found & kEveryName;
    values.twice_ = twice & kEveryName;
}

void FieldPicker::Pick(const RecordView& record, Values& values, Memo& memo) const {
    using Table = Memo::Table;
    if (memo.table_ == nullptr || memo.table_->picker != this) {
        memo.table_ = std::make_unique<Table>();
        memo.table_->picker = this;
    }
    Table& table = *memo.table_;
    std::uint32_t found = 0, twice = 0;
    for (const FieldView& field : record.fields()) {
        const std::size_t size = field.name.size();
        std::size_t place = kMostNames;
        if (size - 1 < 16) {
            const Spelling spelling = SpellingOf(field.name);
            const std::uint64_t mixed = (spelling.first + spelling.last * 0x100000001B3 + size) * 0x9E3779B97F4A7C15;
            // From the spelling's own entry on, to the entry of the same
            // spelling, or to a free one (or after a few, one in use) that
            // it takes.
            std::size_t slot = mixed >> (64 - std::countr_zero(Table::kEntries));
            for (std::size_t probe = 1;; ++probe, slot = (slot + 1) % Table::kEntries) {
                Table::Entry& entry = table.entries[slot];
                if (entry.size == size && entry.first == spelling.first && entry.last == spelling.last) {
                    place = entry.name;
                    break;
                }
                if (entry.size == 0 || probe == Table::kProbes) [[unlikely]] {
                    place = PlaceOf(field.name);
                    entry = {spelling.first, spelling.last, static_cast<std::uint8_t>(size),
                             static_cast<std::uint8_t>(place)};
                    break;
                }
            }
        } else {
            place = PlaceOf(field.name);
        }
        Take(values, found, twice, place, field.value);
    }
    values.found_ = found & kEveryName;
    values.twice_ = twice & kEveryName;
}

Record::Record(const std::vector<Field>& fields) {
    for (const Field& field : fields) Append(field.name, field.type, field.value, Case::AsGiven);
}

Record::Record(const RecordView& view) {
    std::size_t bytes = 0;
    for (const FieldView& field : view.fields()) bytes += field.name.size() + field.type.size() + field.value.size();
    text_.reserve(bytes);
    slots_.reserve(view.fields().size());
    for (const FieldView& field : view.fields()) Append(field.name, field.type, field.value, Case::UpperNameAndType);
}

Record::Slot Record::Store(std::string_view name, std::string_view type, std::string_view value, Case letters) {
    const std::size_t at = text_.size();
    const std::size_t length = name.size() + type.size() + value.size();
    if (at + length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("ADIF record too large");
    // A record that is read or copied has no room to spare, and gains a
    // field or two after that (the marks of a label run): it grows by a
    // quarter, not to twice its size, so that a run's copies of its records
    // stay near their bytes.
    if (at + length > text_.capacity()) text_.reserve(std::max(at + length, at + at / 4));
    text_.append(name);
    text_.append(type);
    const std::size_t upperTo = letters == Case::AsGiven     ? at
                                : letters == Case::UpperName ? at + name.size()
                                                             : text_.size();
    for (std::size_t i = at; i < upperTo; ++i) text_[i] = AsciiUpper(text_[i]);
    text_.append(value);
    return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(name.size()),
            static_cast<std::uint32_t>(type.size()), static_cast<std::uint32_t>(value.size())};
}

void Record::Append(std::string_view name, std::string_view type, std::string_view value, Case letters) {
    if (slots_.size() == slots_.capacity()) slots_.reserve(slots_.size() + slots_.size() / 4 + 1);
    slots_.push_back(Store(name, type, value, letters));
}

void Record::Forget(const Slot& slot) {
    unused_ += slot.name + slot.type + slot.value;
    if (unused_ * 2 <= text_.size()) return;
    // More than half of the text is dead: keep only what the slots name.
    std::string text;
    text.reserve(text_.size() - unused_);
    for (Slot& kept : slots_) {
        const std::size_t length = kept.name + kept.type + kept.value;
        const std::size_t at = text.size();
        text.append(text_, kept.at, length);
        kept.at = static_cast<std::uint32_t>(at);
    }
    text_ = std::move(text);
    unused_ = 0;
}

FieldView Record::field(std::size_t index) const {
    const Slot& slot = slots_[index];
    const std::string_view text(text_);
    return {text.substr(slot.at, slot.name), text.substr(slot.at + slot.name + slot.type, slot.value),
            text.substr(slot.at + slot.name, slot.type)};
}

std::optional<std::string_view> Record::Find(std::string_view name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (slot.name == name.size() && NamesMatch(std::string_view(text_).substr(slot.at, slot.name), name))
            return std::string_view(text_).substr(slot.at + slot.name + slot.type, slot.value);
    }
    return std::nullopt;
}

void Record::Set(std::string_view name, std::string_view value, std::string_view type) {
    for (Slot& slot : slots_) {
        if (slot.name != name.size() || !NamesMatch(std::string_view(text_).substr(slot.at, slot.name), name)) continue;
        if (slot.value == value.size() && slot.type == type.size()) {
            // In place: the same room.
            text_.replace(slot.at + slot.name, slot.type, type);
            text_.replace(slot.at + slot.name + slot.type, slot.value, value);
            return;
        }
        const std::string kept(std::string_view(text_).substr(slot.at, slot.name));
        const Slot old = slot;
        slot = Store(kept, type, value, Case::AsGiven);
        Forget(old);
        return;
    }
    Append(name, type, value, Case::UpperName);
}

void Record::Erase(std::string_view name) {
    for (std::size_t i = 0; i < slots_.size();) {
        const Slot slot = slots_[i];
        if (slot.name == name.size() && NamesMatch(std::string_view(text_).substr(slot.at, slot.name), name)) {
            slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
            Forget(slot);
        } else {
            ++i;
        }
    }
}

bool operator==(const Record& a, const Record& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.field(i) != b.field(i)) return false;
    }
    return true;
}

std::string Problem::Text() const {
    return (record == 0 ? "the header" : "record " + std::to_string(record)) + " at byte " + std::to_string(offset) +
           ": " + message;
}

// ---- the reader ----

namespace {

// Where a read of part of a file was when its bytes ran out, and how the
// read of the next part goes on from there.
struct PartState {
    bool header = false;            // a header may still stand: the read starts at the file's start
    std::size_t skip = 0;           // bytes of a broken record's value still to skip
    bool skipping = false;          // inside a broken record whose problem is told: on to its <EOR>
    std::size_t textBefore = 0;     // text without a tag just before the part, that its first text goes on
    std::size_t number = 1;         // the number of the record the part starts in
    std::size_t resume = 0;         // where the next part starts, in these bytes
    std::size_t runWithoutTag = 0;  // the bytes since the last '<'
};

// Reads the records of `bytes`, which stand at `base` in the file, from the
// state `start`. Not `final`: more bytes follow, so a record, tag or value
// that the bytes end inside stops the read at the start of that record,
// from where it goes on once more bytes are there; `next` says how.
class PartReader {
public:
    PartReader(std::string_view bytes, std::size_t base, bool final, const RecordSink& onRecord, RecordFields& fields)
        : bytes_(bytes), base_(base), final_(final), onRecord_(onRecord), fields_(fields) {}

    // Reads the part; `next` tells where and how the next part goes on.
    void Read(const PartState& start, File& file, PartState& next);

private:
    enum class Go { On, Stop };
    struct Held {
        Problem problem;
        bool toldInHeader;  // a header with it is read all the same, and this is told
        bool breaksRecord;  // a first record with it is broken
    };

    Go OnText(std::size_t at);
    Go OnTag(std::size_t at);
    // Reads on from the tag at `at` what most of a log is: fields of the
    // common tag, and the <EOR> of each record, with at most a line end
    // between them. Stops before anything else, which OnTag reads, and
    // leaves the reader as OnTag would have; true when it read the tag at
    // `at`.
    bool ReadPlainRun(std::size_t at);
    // The record being read is broken: told, and skipped up to its <EOR>
    // (searched for from `from`, or past a value that ends at `from`).
    Go SkipBroken(std::size_t offset, std::string message, std::size_t from);
    Go SkipFrom(std::size_t from);
    void RecordEnds(std::size_t at);
    void ClearFields() { fields_.Clear(); }
    void EndOfHeader(std::size_t after);
    // What was held while a header might stand is the first record's: told
    // as its problems. True when they break it.
    bool TellHeld();
    void EndOfFirstRecord(std::size_t after);
    Go AbandonHeader(std::size_t at, std::string message, std::size_t from);
    void Hold(std::size_t offset, std::string message, bool toldInHeader, bool breaksRecord);
    // Stops for more bytes: the next part starts where the record being
    // read starts (the file's start while a header may stand).
    Go StopAtRecord();
    Go EndsOpen(std::size_t shortBy = 0);

    std::string_view bytes_;
    std::size_t base_;
    bool final_;
    const RecordSink& onRecord_;
    RecordFields& fields_;  // of the record being read

    File* file_ = nullptr;
    PartState* next_ = nullptr;
    bool header_ = false;
    std::vector<Held> held_;
    std::size_t position_ = 0;     // where the text since the last field starts
    std::size_t textBefore_ = 0;   // of that text, what stood before these bytes
    std::size_t number_ = 1;       // the record being read
    std::size_t recordStart_ = 0;  // where its first tag stands
    std::size_t told_ = 0;         // problems told before recordStart_
    bool inRecord_ = false;        // a tag of the record being read has been read
};

void PartReader::Hold(std::size_t offset, std::string message, bool toldInHeader, bool breaksRecord) {
    held_.push_back({{0, base_ + offset, std::move(message)}, toldInHeader, breaksRecord});
}

void PartReader::RecordEnds(std::size_t at) {
    ++number_;
    inRecord_ = false;
    position_ = at;
    file_->endOfLastRecord = base_ + at;
    told_ = file_->problems.size();
}

PartReader::Go PartReader::StopAtRecord() {
    file_->problems.resize(told_);
    next_->resume = header_ ? 0 : inRecord_ ? recordStart_ : position_;
    next_->header = header_;
    next_->number = number_;
    next_->textBefore = header_ || inRecord_ ? 0 : textBefore_;
    return Go::Stop;
}

PartReader::Go PartReader::EndsOpen(std::size_t shortBy) {
    file_->endsOpen = true;
    file_->valueShortBy = std::max(file_->valueShortBy, shortBy);
    return Go::On;
}

PartReader::Go PartReader::SkipFrom(std::size_t from) {
    if (from > bytes_.size()) {
        // Past a value that the bytes end inside.
        if (!final_) {
            next_->skip = from - bytes_.size();
            next_->skipping = true;
            next_->resume = bytes_.size();
            next_->number = number_;
            return Go::Stop;
        }
        EndsOpen(from - bytes_.size());
        position_ = bytes_.size();
        ++number_;
        inRecord_ = false;
        return Go::On;
    }
    const std::size_t eor = FindTag(bytes_, "<eor>", from);
    if (eor == std::string_view::npos) {
        if (!final_) {
            // The rest of the record is skipped as it comes; "<EOR" may
            // stand at the very end, cut.
            next_->skipping = true;
            next_->resume = std::max(from, bytes_.size() >= 4 ? bytes_.size() - 4 : std::size_t{0});
            next_->number = number_;
            return Go::Stop;
        }
        EndsOpen();
        position_ = bytes_.size();
        ++number_;
        inRecord_ = false;
        return Go::On;
    }
    RecordEnds(eor + 5);
    return Go::On;
}

PartReader::Go PartReader::SkipBroken(std::size_t offset, std::string message, std::size_t from) {
    file_->problems.push_back({number_, base_ + offset, std::move(message)});
    ClearFields();
    told_ = file_->problems.size();
    return SkipFrom(from);
}

void PartReader::EndOfHeader(std::size_t after) {
    File& file = *file_;
    file.hasHeader = true;
    file.headerEnd = base_ + after;
    const std::size_t firstTag = std::min(bytes_.find('<'), bytes_.size());
    if (firstTag <= kMaxTextBytes) file.headerText = std::string(bytes_.substr(0, firstTag));
    for (const FieldView& field : fields_.fields())
        file.headerFields.push_back({AsciiUpper(field.name), std::string(field.value), AsciiUpper(field.type)});
    for (Held& held : held_) {
        if (held.toldInHeader) file.problems.push_back(std::move(held.problem));
    }
    held_.clear();
    ClearFields();
    header_ = false;
    inRecord_ = false;
    position_ = after;
    file.endOfLastRecord = base_ + after;
    told_ = file.problems.size();
}

bool PartReader::TellHeld() {
    header_ = false;
    bool broken = false;
    for (Held& held : held_) {
        held.problem.record = number_;
        file_->problems.push_back(std::move(held.problem));
        if (held.breaksRecord) {
            broken = true;
            break;
        }
    }
    held_.clear();
    return broken;
}

void PartReader::EndOfFirstRecord(std::size_t after) {
    // No header after all: what was held is the first record's.
    const bool broken = TellHeld();
    const bool any = broken || !fields_.empty();
    if (!broken && any) onRecord_(RecordView(fields_, number_, base_ + recordStart_));
    ClearFields();
    if (any) {
        RecordEnds(after);
    } else {
        inRecord_ = false;  // a lone <EOR> is no record
        position_ = after;
    }
}

PartReader::Go PartReader::AbandonHeader(std::size_t at, std::string message, std::size_t from) {
    // A header or first record longer than any: read as a broken record,
    // so that its bytes are not kept.
    if (TellHeld()) {
        ClearFields();
        told_ = file_->problems.size();
        return SkipFrom(from);
    }
    return SkipBroken(at, std::move(message), from);
}

PartReader::Go PartReader::OnText(std::size_t at) {
    // Text between fields is skipped unread; past the bound it is a
    // problem, of the record it stands in or else of the next one.
    const std::size_t run = textBefore_ + (at - position_);
    const std::size_t runStart = base_ + position_ - textBefore_;
    textBefore_ = 0;
    if (run <= kMaxTextBytes) return Go::On;
    if (header_) {
        held_.push_back({{0, runStart, TooMuchBetween()}, true, !fields_.empty()});
        return Go::On;
    }
    if (!fields_.empty()) {
        file_->problems.push_back({number_, runStart, TooMuchBetween()});
        ClearFields();
        told_ = file_->problems.size();
        return SkipFrom(at);
    }
    file_->problems.push_back({number_, runStart, TooMuchBetween()});
    return Go::On;
}

PartReader::Go PartReader::OnTag(std::size_t at) {
    const Tag tag = ReadTag(bytes_, at);
    if (!inRecord_) {
        recordStart_ = at;
        told_ = file_->problems.size();
        inRecord_ = true;
    }
    if (tag.fault != nullptr) {
        if (tag.faultAtEnd && !final_) return StopAtRecord();
        if (header_) {
            // A header is read as well as it goes: the tag is passed over.
            Hold(at, tag.fault, false, true);
            if (tag.faultAtEnd) EndsOpen();
            position_ = at + 1;
            return Go::On;
        }
        return SkipBroken(at, tag.fault, at + 1);
    }
    if (!tag.hasLength) {
        if (NamesMatch(tag.name, "EOR")) {
            if (header_) {
                EndOfFirstRecord(tag.dataStart);
            } else if (!fields_.empty()) {
                onRecord_(RecordView(fields_, number_, base_ + recordStart_));
                ClearFields();
                RecordEnds(tag.dataStart);
            } else {
                inRecord_ = false;  // a lone <EOR> is no record
                position_ = tag.dataStart;
            }
            return Go::On;
        }
        if (header_ && NamesMatch(tag.name, "EOH")) {
            EndOfHeader(tag.dataStart);
            return Go::On;
        }
        // A second <EOH>, or a tag without data that no log needs: skipped.
        if (fields_.empty()) inRecord_ = false;
        position_ = tag.dataStart;
        return Go::On;
    }
    const std::size_t valueEnd = tag.dataStart + tag.length;
    if (tag.length > kMaxTextBytes) {
        if (header_) {
            Hold(at, FieldTooLong(), true, true);
            if (valueEnd > bytes_.size()) {
                if (!final_) return StopAtRecord();
                EndsOpen(valueEnd - bytes_.size());
            }
            position_ = std::min(valueEnd, bytes_.size());
            return Go::On;
        }
        return SkipBroken(at, FieldTooLong(), valueEnd);
    }
    if (valueEnd > bytes_.size()) {
        // Bytes that follow would be read into the value, whatever the rest
        // of these bytes holds.
        if (!final_) return StopAtRecord();
        EndsOpen(valueEnd - bytes_.size());
        if (header_) {
            Hold(at, kPastTheEnd, false, true);
            position_ = at + 1;
            return Go::On;
        }
        return SkipBroken(at, kPastTheEnd, tag.dataStart);
    }
    if (!tag.nameChecked && !IsFieldName(tag.name)) {
        if (header_) {
            Hold(at, kNoName, false, true);
            position_ = valueEnd;
            return Go::On;
        }
        return SkipBroken(at, kNoName, tag.dataStart);
    }
    if (valueEnd - (header_ ? 0 : recordStart_) > kMaxRecordBytes) {
        if (header_) return AbandonHeader(at, RecordTooLong(), valueEnd);
        return SkipBroken(at, RecordTooLong(), valueEnd);
    }
    fields_.Add({tag.name, bytes_.substr(tag.dataStart, tag.length), tag.type});
    position_ = valueEnd;
    return Go::On;
}

bool PartReader::ReadPlainRun(std::size_t at) {
    const char* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    const std::size_t first = at;
    for (;;) {
        Tag tag;
        if (ReadPlainTag(bytes_, at, tag)) {
            if (tag.length > kMaxTextBytes || tag.length > size - tag.dataStart) break;
            const std::size_t valueEnd = tag.dataStart + tag.length;
            if (valueEnd - (inRecord_ ? recordStart_ : at) > kMaxRecordBytes) break;
            if (!inRecord_) {
                recordStart_ = at;
                told_ = file_->problems.size();
                inRecord_ = true;
            }
            fields_.Add({tag.name, std::string_view(data + tag.dataStart, tag.length), tag.type});
            position_ = valueEnd;
        } else if (size - at >= 5 && (data[at + 1] | 0x20) == 'e' && (data[at + 2] | 0x20) == 'o' &&
                   (data[at + 3] | 0x20) == 'r' && data[at + 4] == '>') {
            if (fields_.empty()) {
                recordStart_ = at;  // a lone <EOR> is no record
                told_ = file_->problems.size();
                inRecord_ = false;
                position_ = at + 5;
            } else {
                onRecord_(RecordView(fields_, number_, base_ + recordStart_));
                ClearFields();
                RecordEnds(at + 5);
            }
        } else {
            break;
        }
        // The next tag, after a blank or a line end.
        at = position_;
        if (at < size && data[at] != '<') ++at;
        if (at < size && data[at] != '<') ++at;
        if (at < size && data[at] != '<') ++at;
        if (at >= size || data[at] != '<') break;
    }
    return position_ > first;
}

void PartReader::Read(const PartState& start, File& file, PartState& next) {
    file_ = &file;
    next_ = &next;
    next = {};
    next.resume = bytes_.size();
    header_ = start.header;
    number_ = start.number;
    textBefore_ = start.textBefore;
    ClearFields();

    if (start.skipping) {
        next.number = number_;
        if (SkipFrom(start.skip) == Go::Stop) return;
    }
    for (;;) {
        // Most tags follow a blank or a line end: looked at before a search.
        std::size_t at = position_;
        if (at < bytes_.size() && bytes_[at] != '<') ++at;
        if (at < bytes_.size() && bytes_[at] != '<') at = bytes_.find('<', at);
        if (at >= bytes_.size()) break;
        if (OnText(at) == Go::Stop) return;
        // The text check may have skipped a broken record already.
        if (position_ > at) continue;
        if (!header_ && ReadPlainRun(at)) continue;
        if (OnTag(at) == Go::Stop) return;
    }
    if (!final_) {
        if (header_ || inRecord_) {
            StopAtRecord();
            return;
        }
        next.resume = bytes_.size();
        next.number = number_;
        next.textBefore = textBefore_ + (bytes_.size() - position_);
        return;
    }
    if (header_) {
        // A first record, or a header, that never ends.
        const bool broken = TellHeld();
        if (!broken && !fields_.empty())
            file.problems.push_back({number_, base_ + recordStart_, "the record ends before its <EOR>"});
        if (broken || !fields_.empty()) file.endsOpen = true;
        return;
    }
    if (!fields_.empty()) {
        file.endsOpen = true;
        file.problems.push_back({number_, base_ + recordStart_, "the record ends before its <EOR>"});
    }
}

}  // namespace

File ReadEach(std::string_view bytes, const RecordSink& onRecord, Start start) {
    File file;
    RecordFields fields;
    PartState state;
    state.header = start == Start::FileStart;
    PartState next;
    PartReader(bytes, 0, true, onRecord, fields).Read(state, file, next);
    return file;
}

File Read(std::string_view bytes) {
    std::vector<Record> records;
    File file = ReadEach(bytes, [&records](const RecordView& record) { records.emplace_back(record); });
    file.records = std::move(records);
    return file;
}

File ReadPieces(const PieceSource& source, const RecordSink& onRecord, Start start) {
    File file;
    RecordFields fields;
    std::size_t base = 0;  // where the piece stands in the file
    PartState state;
    state.header = start == Start::FileStart;
    std::size_t withoutTag = 0;  // bytes read since the last '<'
    std::string_view kept;
    for (;;) {
        const Piece piece = source(kept);
        const std::string_view bytes = piece.bytes;
        const std::size_t had = kept.size();
        const std::size_t lastTag = bytes.substr(had).rfind('<');
        withoutTag =
            lastTag == std::string_view::npos ? withoutTag + (bytes.size() - had) : bytes.size() - had - lastTag - 1;

        File part;
        PartState next;
        PartReader(bytes, base, piece.last, onRecord, fields).Read(state, part, next);
        if (part.hasHeader) {
            file.hasHeader = true;
            file.headerEnd = part.headerEnd;
            file.headerText = std::move(part.headerText);
            file.headerFields = std::move(part.headerFields);
        }
        for (Problem& problem : part.problems) file.problems.push_back(std::move(problem));
        file.endOfLastRecord = std::max(file.endOfLastRecord, part.endOfLastRecord);
        file.endsOpen = part.endsOpen;
        file.valueShortBy = part.valueShortBy;
        if (piece.last) break;
        if (withoutTag > kMaxRunWithoutTag) {
            file.problems.push_back({next.number, base + bytes.size() - withoutTag,
                                     "more than " + MiB(kMaxRunWithoutTag) + " without a tag, not an ADIF file"});
            file.stopped = true;
            break;
        }
        // What the next part needs comes first in the next piece.
        kept = bytes.substr(next.resume);
        base += next.resume;
        next.resume = 0;
        state = next;
    }
    return file;
}

File ReadStream(const std::function<std::size_t(char*, std::size_t)>& read, const RecordSink& onRecord, Start start,
                std::size_t pieceSize) {
    std::string buffer;  // what is kept of a piece moves to its front, and the next piece comes after it
    const auto next = [&](std::string_view kept) {
        if (!kept.empty()) std::memmove(buffer.data(), kept.data(), kept.size());
        std::size_t used = kept.size();
        // A piece more; a buffer that holds no whole record grows.
        const std::size_t want = used + std::max({pieceSize, std::size_t{1}, used});
        if (buffer.size() < want) buffer.resize(want);
        Piece piece;
        while (used < want) {
            const std::size_t count = read(buffer.data() + used, want - used);
            if (count == 0) {
                piece.last = true;
                break;
            }
            used += count;
        }
        piece.bytes = std::string_view(buffer.data(), used);
        return piece;
    };
    return ReadPieces(next, onRecord, start);
}

// ---- the writer ----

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

std::size_t FormattedSize(const Record& record) {
    constexpr std::size_t kEor = 7;  // "<EOR>\r\n"
    std::size_t size = kEor;
    for (const FieldView field : record.fields()) {
        std::size_t digits = 1;
        for (std::size_t length = field.value.size(); length >= 10; length /= 10) ++digits;
        // '<' name ':' digits [':' type] '>' value ' '
        size += 4 + field.name.size() + digits + (field.type.empty() ? 0 : 1 + field.type.size()) + field.value.size();
    }
    return size;
}

std::string FormatRecord(const Record& record) {
    std::string out;
    out.reserve(FormattedSize(record));
    AppendRecord(out, record);
    return out;
}

void AppendRecord(std::string& out, const Record& record) {
    for (const FieldView field : record.fields()) {
        if (!IsFieldName(field.name)) throw std::invalid_argument("not an ADIF field name: " + std::string(field.name));
        if (field.type.find_first_of("<>") != std::string_view::npos)
            throw std::invalid_argument("not an ADIF type indicator: " + std::string(field.type));
        out += '<';
        out += field.name;
        out += ':';
        out += std::to_string(field.value.size());
        if (!field.type.empty()) {
            out += ':';
            out += field.type;
        }
        out += '>';
        out += field.value;
        out += ' ';
    }
    out += "<EOR>\r\n";
}

std::string Write(const File& file) {
    const bool header = file.hasHeader || !file.headerText.empty() || !file.headerFields.empty();
    std::string out = header ? FormatHeader(file) : "";
    std::size_t size = out.size();
    for (const Record& record : file.records) size += FormattedSize(record);
    out.reserve(size);
    for (const Record& record : file.records) AppendRecord(out, record);
    return out;
}

}  // namespace qsl::adif
