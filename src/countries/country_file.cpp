// SPDX-License-Identifier: GPL-3.0-or-later
#include "countries/country_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <unordered_map>

#include "countries/callsign.h"
#include "files/failure.h"
#include "text/ascii.h"
#include "text/decimal_number.h"
#include "text/quoted_value.h"

namespace qsl::countries {

namespace {

// No call, and no part of one that tells a place, is longer than this.
constexpr std::size_t kLongestCall = 32;
// The ADIF entity numbers run from 1 to a few hundred.
constexpr int kLargestNumber = 999;

// The next line of `text`, taken off it, without its line end.
std::string_view NextLine(std::string_view& text) {
    // Without a line feed the rest of the text is the last line. Otherwise at least the line feed
    // is consumed, so a blank line still moves the caller's loop forward.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<int> WholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "5x", an empty field and a value too large for an int
    // are refused along with those outside the range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

bool IsContinent(std::string_view text) {
    constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};
    // A match is exactly two capitals long, which lets callers read characters 0 and 1 without
    // checking the length again.
    return std::find(kContinents.begin(), kContinents.end(), text) != kContinents.end();
}

// The release named by an exact call "VERyyyymmdd", as "yyyy-mm-dd".
std::optional<std::string> ReleaseOf(std::string_view call) {
    // Three letters and eight digits make eleven characters, so the offsets 3, 7 and 9 below cut
    // out year, month and day. Other calls starting with VER are turned away here or by the digit
    // check.
    if (call.size() != 11 || call.substr(0, 3) != "VER") return std::nullopt;
    for (const char c : call.substr(3))
        if (c < '0' || c > '9') return std::nullopt;
    return std::string(call.substr(3, 4)) + "-" + std::string(call.substr(7, 2)) + "-" + std::string(call.substr(9, 2));
}

}  // namespace

// The number is the index of a branch in a prefix node; kSymbols means that no key can hold the
// character. Small letters have no symbol, so text must be put in capitals first.
std::size_t CountryFile::SymbolOf(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A');
    if (c >= '0' && c <= '9') return 26 + static_cast<std::size_t>(c - '0');
    if (c == '/') return 36;
    return kSymbols;
}

bool CountryFile::IsPrimaryPrefix(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > 16) return false;
    for (const char c : prefix)
        if (SymbolOf(AsciiUpper(c)) == kSymbols) return false;
    return true;
}

// Reads a cty.dat line by line into the tables of one CountryFile.
class CountryFile::Builder {
public:
    // Both arguments are kept as references, so they must live as long as the builder.
    Builder(CountryFile& out, const std::string& file) : out_(out), file_(file) {}

    // The reader switches between two states: an entity line opens an entity, then key lines
    // follow until ReadKeys meets the ';'. Keys are attached to the entity opened last.
    void Read(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors write
        bool inEntity = false;
        while (!text.empty()) {
            // Counted before the line is read, so a Fail anywhere below names the line at hand,
            // starting from 1.
            ++line_;
            const std::string_view line = NextLine(text);
            // The cast matters where char is signed: bytes from 0x80 up would otherwise be
            // negative and be taken for control characters.
            for (const char c : line)
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') Fail("a control character in the line");
            if (TrimBlanks(line).empty()) continue;
            if (inEntity) inEntity = !ReadKeys(line);
            else ReadEntityLine(line), inEntity = true;
        }
        if (inEntity)
            Fail("the file ends before the ';' that ends the prefixes of " + QuotedValue(out_.entities_.back().name));
        // An empty text never enters the loop, so the line number is raised from 0 to 1 for the
        // message.
        if (out_.entities_.empty()) {
            line_ = std::max(line_, 1);
            Fail("no entity line: not a country file");
        }
    }

private:
    // It never returns, and the code after a failed check relies on that: optionals are
    // dereferenced without a second test.
    [[noreturn]] void Fail(const std::string& problem) const {
        throw Failure(file_ + ":" + std::to_string(line_) + ": " + problem);
    }

    void ReadEntityLine(std::string_view line) {
        constexpr std::size_t kFields = 8;
        std::array<std::string_view, kFields> fields;
        // Each field ends at a colon, the eighth included, so a line needs eight colons and may
        // have only blanks after the last.
        for (std::string_view& field : fields) {
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                Fail(
                    "not an entity line (name: CQ zone: ITU zone: continent: latitude: longitude: UTC offset: "
                    "prefix:)");
            field = TrimBlanks(line.substr(0, colon));
            line.remove_prefix(colon + 1);
        }
        if (!TrimBlanks(line).empty()) Fail("more than eight fields in the entity line");
        // Entity indexes are stored in 16 bits. With at most 65535 entities the highest index is
        // 65534.
        if (out_.entities_.size() == std::numeric_limits<std::uint16_t>::max())
            Fail("more entities than a country file holds");

        Entity entity;
        entity.name = fields[0];
        if (entity.name.empty()) Fail("an entity without a name");
        const std::optional<int> cq = WholeNumber(fields[1], 1, 40);
        if (!cq) Fail("bad CQ zone " + QuotedValue(fields[1]) + " (1 to 40)");
        const std::optional<int> itu = WholeNumber(fields[2], 1, 90);
        if (!itu) Fail("bad ITU zone " + QuotedValue(fields[2]) + " (1 to 90)");
        if (!IsContinent(fields[3]))
            Fail("bad continent " + QuotedValue(fields[3]) + " (AF, AN, AS, EU, NA, OC or SA)");
        const std::optional<double> latitude = DecimalNumber(fields[4], 90);
        if (!latitude) Fail("bad latitude " + QuotedValue(fields[4]));
        const std::optional<double> longitude = DecimalNumber(fields[5], 180);
        if (!longitude) Fail("bad longitude " + QuotedValue(fields[5]));
        const std::optional<double> offset = DecimalNumber(fields[6], 15);
        if (!offset) Fail("bad UTC offset " + QuotedValue(fields[6]));
        std::string_view prefix = fields[7];
        // A leading '*' marks an entity of the WAE list only. It is taken off before the prefix is
        // checked, since '*' has no symbol.
        entity.waeOnly = !prefix.empty() && prefix.front() == '*';
        if (entity.waeOnly) prefix.remove_prefix(1);
        if (!IsPrimaryPrefix(prefix)) Fail("bad primary prefix " + QuotedValue(fields[7]));
        entity.prefix = prefix;
        entity.cqZone = *cq;
        entity.ituZone = *itu;
        entity.continent = fields[3];
        entity.latitude = *latitude;
        // The file counts west as positive and gives the hours to match. Both are negated to make
        // east positive: 75 becomes -75, and an offset of 5 becomes -5.
        entity.longitude = -*longitude;
        entity.utcOffset = -*offset;

        Place place;
        // The size before the push is the index the entity is about to get. The place must also be
        // filled before the entity is moved from below.
        place.entity = static_cast<std::uint16_t>(out_.entities_.size());
        place.cqZone = static_cast<std::uint8_t>(entity.cqZone);
        place.ituZone = static_cast<std::uint8_t>(entity.ituZone);
        place.continent[0] = entity.continent[0];
        place.continent[1] = entity.continent[1];
        place.latitude = static_cast<float>(entity.latitude);
        place.longitude = static_cast<float>(entity.longitude);
        place.utcOffset = static_cast<float>(entity.utcOffset);
        out_.entities_.push_back(std::move(entity));
        // Keys without overrides all share this one place, so its index is kept until the next
        // entity line.
        entityPlace_ = static_cast<std::uint32_t>(out_.places_.size());
        out_.places_.push_back(place);
    }

    // The prefixes and calls of one line; true when its ';' ends the entity.
    bool ReadKeys(std::string_view line) {
        while (true) {
            const std::size_t end = line.find_first_of(",;");
            const std::string_view key = TrimBlanks(line.substr(0, end));
            if (end == std::string_view::npos) {
                // A line may end without its comma; the next line goes on.
                if (!key.empty()) AddKey(key);
                return false;
            }
            // Two commas in a row end up here, as does a ';' with no key before it on its line.
            if (key.empty()) Fail("an empty prefix");
            AddKey(key);
            const char separator = line[end];
            line.remove_prefix(end + 1);
            if (separator == ';') {
                if (!TrimBlanks(line).empty()) Fail("text after the ';' that ends the prefixes");
                return true;
            }
            // A comma at the end of a line announces more keys on the next one; without this
            // return, the empty rest would just be read as one more round of the loop.
            if (TrimBlanks(line).empty()) return false;
        }
    }

    // One prefix or "=CALL", with its overrides.
    void AddKey(std::string_view item) {
        // It always throws through Fail, so the lines after each call to it may count on the check
        // having passed.
        const auto bad = [&](const char* what) { Fail(std::string(what) + " " + QuotedValue(item)); };
        // The item is never empty here: ReadKeys passes on only keys with text in them.
        const bool exact = item.front() == '=';
        std::string_view rest = exact ? item.substr(1) : item;
        std::string key;
        // The key runs up to the first character without a symbol, normally the bracket of an
        // override. "=K1ABC(4)[7]" gives the key K1ABC and leaves "(4)[7]" to the loop below.
        while (!rest.empty() && SymbolOf(AsciiUpper(rest.front())) < kSymbols) {
            key += AsciiUpper(rest.front());
            rest.remove_prefix(1);
        }
        if (key.empty()) bad("a prefix without letters or digits:");
        // PlaceOf refuses calls above the same length, so a longer key could never be found.
        if (key.size() > kLongestCall) bad("a prefix too long:");

        // This is a copy, so overrides change this key alone and not the entity's other keys.
        Place place = out_.places_[entityPlace_];
        bool overridden = false;
        while (!rest.empty()) {
            static constexpr std::string_view kOpen = "([<{~", kClose = ")]>}~";
            // The position in kOpen picks both the closing character and the meaning: 0 CQ zone, 1
            // ITU zone, 2 latitude and longitude, 3 continent, 4 UTC offset.
            const std::size_t kind = kOpen.find(rest.front());
            if (kind == std::string_view::npos) bad("a prefix with a character it cannot hold:");
            // The search starts at 1 because '~' both opens and closes; from 0 it would find the
            // opening one again.
            const std::size_t close = rest.find(kClose[kind], 1);
            if (close == std::string_view::npos) bad("an override not closed in");
            const std::string_view value = rest.substr(1, close - 1);
            rest.remove_prefix(close + 1);
            overridden = true;
            if (kind == 0 || kind == 1) {
                const std::optional<int> zone = WholeNumber(value, 1, kind == 0 ? 40 : 90);
                if (!zone) bad(kind == 0 ? "a bad CQ zone in" : "a bad ITU zone in");
                (kind == 0 ? place.cqZone : place.ituZone) = static_cast<std::uint8_t>(*zone);
            } else if (kind == 2) {
                // Without a stroke the longitude stays empty, and the place is refused.
                const std::size_t stroke = value.find('/');
                const std::optional<double> latitude = DecimalNumber(value.substr(0, stroke), 90);
                const std::optional<double> longitude =
                    stroke == std::string_view::npos ? std::nullopt : DecimalNumber(value.substr(stroke + 1), 180);
                if (!latitude || !longitude) bad("a bad place in");
                place.latitude = static_cast<float>(*latitude);
                // The sign is turned as in the entity line, so overridden and inherited places can
                // be compared.
                place.longitude = static_cast<float>(-*longitude);
            } else if (kind == 3) {
                if (!IsContinent(value)) bad("a bad continent in");
                place.continent[0] = value[0];
                place.continent[1] = value[1];
            } else {
                const std::optional<double> offset = DecimalNumber(value, 15);
                if (!offset) bad("a bad UTC offset in");
                place.utcOffset = static_cast<float>(-*offset);
            }
        }
        std::uint32_t at = entityPlace_;
        // Only a key with overrides costs a place of its own.
        if (overridden) {
            at = static_cast<std::uint32_t>(out_.places_.size());
            out_.places_.push_back(place);
        }
        if (exact) {
            // The key that names the release is also added as an ordinary exact call.
            if (const std::optional<std::string> release = ReleaseOf(key)) out_.release_ = *release;
            AddExact(key, at);
        } else {
            AddPrefix(key, at);
        }
    }

    // A key met twice keeps its first entity, unless that is of the WAE list
    // only and the new one is of the DXCC list: lookups answer for the DXCC.
    bool Replaces(std::uint32_t old, std::uint32_t place) const {
        // True in one case only, a WAE-only entity giving way to one that is not. Between two of
        // the same kind the first stays.
        return out_.entities_[out_.places_[old].entity].waeOnly && !out_.entities_[out_.places_[place].entity].waeOnly;
    }

    void AddExact(const std::string& key, std::uint32_t place) {
        // A hash table with open addressing: a slot holds the index in calls_ plus one, and 0
        // means free. The text of the calls lies end to end in callText_.
        std::vector<std::uint32_t>& slots = out_.callSlots_;
        // At most half the slots are used, so each probe meets a free one and ends. The 33rd call
        // needs 66 of 64 slots, so the table grows to 128. Starting at 64 and doubling keeps the
        // size a power of two, which the mask requires.
        if ((out_.calls_.size() + 1) * 2 > slots.size()) Regrow(std::max<std::size_t>(64, slots.size() * 2));
        // Taken after Regrow, which may have changed the size.
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
            if (slots[at] == 0) {
                // The offset is the length of callText_ before the key is appended, so this must
                // come before the append.
                out_.calls_.push_back(
                    {static_cast<std::uint32_t>(out_.callText_.size()), static_cast<std::uint32_t>(key.size()), place});
                out_.callText_ += key;
                // After the push the size is the new index plus one, just what a slot holds.
                slots[at] = static_cast<std::uint32_t>(out_.calls_.size());
                return;
            }
            ExactCall& call = out_.calls_[slots[at] - 1];
            // Different calls can share a run of slots, so the text itself decides, not the hash.
            if (std::string_view(out_.callText_).substr(call.offset, call.length) == key) {
                if (Replaces(call.place, place)) call.place = place;
                return;
            }
        }
    }

    void Regrow(std::size_t size) {
        std::vector<std::uint32_t>& slots = out_.callSlots_;
        // Growing changes the mask and so the slot of a call. All slots are cleared and filled
        // again from calls_, whose entries stay where they are.
        slots.assign(size, 0);
        const std::string_view text = out_.callText_;
        for (std::size_t i = 0; i < out_.calls_.size(); ++i) {
            const ExactCall& call = out_.calls_[i];
            // The calls are already distinct, so a free slot is enough and no text is compared.
            std::size_t at = std::hash<std::string_view>{}(text.substr(call.offset, call.length)) & (size - 1);
            while (slots[at] != 0) at = (at + 1) & (size - 1);
            slots[at] = static_cast<std::uint32_t>(i + 1);
        }
    }

    // The prefixes form a tree with one node per character, starting at node 0. As the root is
    // never anyone's child, 0 in next can mean that there is no branch.
    void AddPrefix(std::string_view key, std::uint32_t place) {
        std::vector<PrefixNode>& nodes = out_.prefixes_;
        std::size_t node = 0;
        for (const char c : key) {
            const std::size_t symbol = SymbolOf(c);
            if (nodes[node].next[symbol] == 0) {
                // Branches are 16-bit node numbers, so the last node that can be added is 65535.
                if (nodes.size() > std::numeric_limits<std::uint16_t>::max())
                    Fail("more prefixes than a country file holds");
                // The branch is written before the node is added: the size is then the new node's
                // index, and growing the vector may move the nodes.
                nodes[node].next[symbol] = static_cast<std::uint16_t>(nodes.size());
                nodes.emplace_back();
            }
            node = nodes[node].next[symbol];
        }
        // The reference is taken only once the whole path exists, since adding nodes could leave
        // it dangling.
        std::uint32_t& at = nodes[node].place;
        if (at == kNoPlace || Replaces(at, place)) at = place;
    }

    CountryFile& out_;
    const std::string& file_;
    int line_ = 0;
    std::uint32_t entityPlace_ = 0;  // the place of the entity being read, without overrides
};

CountryFile CountryFile::Parse(std::string_view text, const std::string& file) {
    CountryFile out;
    // The root must exist before the builder adds its first prefix.
    out.prefixes_.emplace_back();
    Builder(out, file).Read(text);
    std::vector<std::uint32_t> byPrefix(out.entities_.size());
    for (std::uint32_t i = 0; i < byPrefix.size(); ++i) byPrefix[i] = i;
    // A stable sort keeps entities with equal prefixes in file order.
    std::stable_sort(byPrefix.begin(), byPrefix.end(), [&out](std::uint32_t a, std::uint32_t b) {
        return out.entities_[a].prefix < out.entities_[b].prefix;
    });
    out.bundleOrder_.resize(byPrefix.size());
    // This turns the sorted list into a rank for each entity: the prefixes K, DL, G sort as
    // entities 1, 2, 0, so the ranks in file order are 2, 0, 1.
    for (std::uint32_t i = 0; i < byPrefix.size(); ++i) out.bundleOrder_[byPrefix[i]] = i;
    return out;
}

void CountryFile::TakeEntityNumbers(std::string_view text, const std::string& file) {
    // The keys are views into the text, which is enough as the map does not outlive the call. All
    // lines are read before any entity changes, so a bad line leaves the earlier numbers in place.
    std::unordered_map<std::string_view, int> numbers;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::string_view line = NextLine(text);
        if (TrimBlanks(line).empty()) continue;
        const auto fail = [&](const std::string& problem) {
            throw Failure(file + ":" + std::to_string(lineNumber) + ": " + problem);
        };
        // The name may hold commas; the eight fields after it hold none.
        const std::size_t first = line.find(',');
        // The search goes back from the line's end. The eighth comma found is the one before the
        // number, whatever commas the name holds; the test for 0 keeps last - 1 from wrapping
        // around.
        std::size_t last = line.size();
        for (int field = 0; field < 8 && last != std::string_view::npos && last > 0; ++field)
            last = line.rfind(',', last - 1);
        if (first == std::string_view::npos || last == std::string_view::npos || last <= first)
            fail(
                "not a line of entity numbers (prefix,name,number,continent,CQ,ITU,latitude,longitude,offset,"
                "prefixes)");
        std::string_view prefix = TrimBlanks(line.substr(0, first));
        // The '*' goes here as it does in the entity line, so that the two prefixes match.
        if (!prefix.empty() && prefix.front() == '*') prefix.remove_prefix(1);
        if (!IsPrimaryPrefix(prefix)) fail("bad primary prefix " + QuotedValue(line.substr(0, first)));
        const std::size_t numberEnd = line.find(',', last + 1);
        const std::string_view number = TrimBlanks(line.substr(last + 1, numberEnd - last - 1));
        const std::optional<int> dxcc = WholeNumber(number, 1, kLargestNumber);
        if (!dxcc) fail("bad entity number " + QuotedValue(number));
        // For a prefix listed twice, emplace keeps the first number.
        numbers.emplace(prefix, *dxcc);
    }
    if (numbers.empty()) throw Failure(file + ":1: no entity numbers: not a file of them");

    // Numbers from an earlier call are dropped; the extra slot lets a number be its own index up
    // to kLargestNumber.
    byNumber_.assign(kLargestNumber + 1, kNoEntity);
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        Entity& entity = entities_[i];
        const auto found = numbers.find(entity.prefix);
        // An entity whose prefix is not listed gets 0, which EntityOfNumber never answers for.
        entity.dxcc = found == numbers.end() ? 0 : found->second;
        // A number's entity is the first of the DXCC list that has it, else
        // the first of the WAE list only.
        std::uint16_t& slot = byNumber_[entity.dxcc];
        // If a WAE-only entity took the number first, a later DXCC one replaces it, but not the
        // other way round.
        if (entity.dxcc != 0 && (slot == kNoEntity || (entities_[slot].waeOnly && !entity.waeOnly)))
            slot = static_cast<std::uint16_t>(i);
    }
    hasNumbers_ = true;
}

const Entity* CountryFile::EntityOfNumber(int dxcc) const {
    // The sign is tested before the cast, which would turn a negative number into a huge one.
    // Until numbers have been taken the table is empty, so every number gives null.
    if (dxcc <= 0 || static_cast<std::size_t>(dxcc) >= byNumber_.size() || byNumber_[dxcc] == kNoEntity) return nullptr;
    return &entities_[byNumber_[dxcc]];
}

const Entity& CountryFile::DxccEntity(const Entity& entity) const {
    if (!entity.waeOnly) return entity;
    const Entity* dxcc = EntityOfNumber(entity.dxcc);
    // Without a known number the WAE-only entity stands for itself, so callers always get an
    // entity.
    return dxcc != nullptr ? *dxcc : entity;
}

const CountryFile::ExactCall* CountryFile::FindExact(std::string_view call) const {
    // With no slots the mask would wrap to the largest value and the loop would read outside the
    // table.
    if (callSlots_.empty()) return nullptr;
    const std::size_t mask = callSlots_.size() - 1;
    const std::string_view text = callText_;
    // This probes in the same order as AddExact; a free slot proves that the call is not listed.
    // The call must be in capitals, as the keys are.
    for (std::size_t at = std::hash<std::string_view>{}(call)&mask; callSlots_[at] != 0; at = (at + 1) & mask) {
        const ExactCall& exact = calls_[callSlots_[at] - 1];
        if (text.substr(exact.offset, exact.length) == call) return &exact;
    }
    return nullptr;
}

std::uint32_t CountryFile::FindPrefix(std::string_view text) const {
    // The longest matching prefix wins: each node with a place overwrites the one found before.
    // With K and KH6 as the only keys, KH7ABC passes K, stops after H and keeps the place of K.
    std::uint32_t found = kNoPlace;
    std::size_t node = 0;
    for (const char c : text) {
        const std::size_t symbol = SymbolOf(c);
        if (symbol == kSymbols || prefixes_[node].next[symbol] == 0) break;
        node = prefixes_[node].next[symbol];
        if (prefixes_[node].place != kNoPlace) found = prefixes_[node].place;
    }
    return found;
}

std::uint32_t CountryFile::PlaceOf(std::string_view given) const {
    given = TrimBlanks(given);
    // The length check also keeps the copy below inside the buffer.
    if (given.empty() || given.size() > kLongestCall) return kNoPlace;
    char buffer[kLongestCall];
    for (std::size_t i = 0; i < given.size(); ++i) {
        buffer[i] = AsciiUpper(given[i]);
        // A call is letters, digits and strokes: "Müller" or "K1 ABC" has no country.
        if (SymbolOf(buffer[i]) == kSymbols) return kNoPlace;
    }
    const std::string_view call(buffer, given.size());

    // The whole call comes first, before its strokes are judged, so a listed K1ABC/MM gets its
    // place although /MM otherwise leaves it without a country.
    if (const ExactCall* exact = FindExact(call)) return exact->place;
    const CallLocation location = LocationOf(call);
    if (location.kind == CallLocation::Kind::NoCountry) return kNoPlace;
    // A shorter part means strokes were left out: K1ABC/P has 7 characters, its part 5, and K1ABC
    // may be listed itself. At equal length the part is the call already looked up above.
    if (location.kind == CallLocation::Kind::Home && location.part.size() != call.size())
        if (const ExactCall* exact = FindExact(location.part)) return exact->place;
    // For a call abroad the part is the prefix of the place, so DL/K1ABC is looked up as DL.
    return FindPrefix(location.part);
}

// The index must be a real one, not kNoPlace. The result points into this object's tables, and its
// continent is two characters without a terminating zero.
CallCountry CountryFile::CountryAt(std::uint32_t at) const {
    const Place& place = places_[at];
    return {&entities_[place.entity], place.cqZone,    place.ituZone,  std::string_view(place.continent, 2),
            place.latitude,           place.longitude, place.utcOffset};
}

std::optional<CallCountry> CountryFile::Find(std::string_view call) const {
    const std::uint32_t place = PlaceOf(call);
    if (place == kNoPlace) return std::nullopt;
    return CountryAt(place);
}

const Entity* CountryFile::EntityOf(std::string_view call) const {
    const std::uint32_t place = PlaceOf(call);
    // The entity is given as the file lists it, possibly WAE-only; DxccEntity is the step from
    // there to the DXCC list.
    return place == kNoPlace ? nullptr : &entities_[places_[place].entity];
}

}  // namespace qsl::countries
