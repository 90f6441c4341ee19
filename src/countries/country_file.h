// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The country of a call, from AD1C's country file "cty.dat" (Debian's
// hamradio-files holds it, beside "cty.csv" with the ADIF entity numbers).
//
// cty.dat is a list of entities. Each starts with a line of eight fields,
// each ended by a colon: the name, the CQ zone, the ITU zone, the
// continent, the latitude (+ north), the longitude (+ west), the offset of
// local time from UTC (+ west) and the primary prefix, with a leading '*'
// for an entity on the WAE list only. Its prefixes and exact calls follow
// on the next lines, separated by commas and ended by ';':
//
//   Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:
//       DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2,Y3,Y4,Y5,Y6,Y7,Y8,Y9,
//       =DL0IMA(18)[30];
//
// "=CALL" is an exact call; "(n)" (CQ zone), "[n]" (ITU zone),
// "<lat/lon>", "{continent}" and "~offset~" after a prefix or call say
// where it differs from its entity. The file names its release with an
// exact call "VERyyyymmdd".
//
// cty.csv holds one line an entity: its primary prefix, name, ADIF entity
// number, continent, zones, place, offset and prefixes, by commas.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qsl::countries {

inline constexpr std::string_view kCountryFileName = "cty.dat";
inline constexpr std::string_view kEntityNumbersFileName = "cty.csv";

struct Entity {
    std::string name;    // "Fed. Rep. of Germany"
    std::string prefix;  // the primary prefix, without the WAE mark: "DL", "3D2/c"
    bool waeOnly = false;
    int cqZone = 0, ituZone = 0;
    std::string continent;               // AF, AN, AS, EU, NA, OC, SA
    double latitude = 0, longitude = 0;  // degrees, + north, + east
    double utcOffset = 0;                // hours local time is ahead of UTC
    int dxcc = 0;                        // the ADIF entity number (cty.csv); 0 when not known
};

// What the file says of one call: its entity, and where that prefix or call
// is (an override's zone, place, or offset, else the entity's own).
struct CallCountry {
    const Entity* entity = nullptr;
    int cqZone = 0, ituZone = 0;
    std::string_view continent;
    double latitude = 0, longitude = 0, utcOffset = 0;
};

class CountryFile {
public:
    // Reads the bytes of a cty.dat; `file` is its path, for messages.
    // Throws Failure "FILE:LINE: problem" for a file cut short or
    // malformed, or holding more prefixes than a country file has.
    static CountryFile Parse(std::string_view text, const std::string& file);

    // Gives the entities the ADIF numbers of a cty.csv's bytes (`file` its
    // path), joined by primary prefix. Throws Failure "FILE:LINE: problem".
    void TakeEntityNumbers(std::string_view text, const std::string& file);

    // The country of `call` as a log holds it (any case, blanks around
    // it): an exact call of the file first, the whole call as written and
    // then without its strokes that change nothing (K1ABC of K1ABC/P); else
    // the longest prefix that the part telling the place begins with
    // (callsign.h: DL of DL/K1ABC). Nothing for /MM, for a call of other
    // characters than letters, digits and strokes, or when no prefix matches.
    std::optional<CallCountry> Find(std::string_view call) const;
    // The entity alone, as Find gives it.
    const Entity* EntityOf(std::string_view call) const;

    // The entity of ADIF number `dxcc` (one of the DXCC list before one of
    // the WAE list only); nothing when no entity has it.
    const Entity* EntityOfNumber(int dxcc) const;
    // The entity of the DXCC list that `entity` is part of: itself, or for
    // one of the WAE list only (Sicily) the entity of its number (Italy).
    const Entity& DxccEntity(const Entity& entity) const;

    // The place of `country` in the order of the bureau's bundles: by
    // primary prefix, in ASCII order (3B8, 4X, DL, JA, K, VK, VK9X); a
    // contact of no country (nullptr) after them all.
    std::uint32_t BundleOrder(const Entity* country) const {
        return country == nullptr ? static_cast<std::uint32_t>(entities_.size())
                                  : bundleOrder_[static_cast<std::size_t>(country - entities_.data())];
    }

    const std::vector<Entity>& entities() const { return entities_; }
    // The release the file names ("2023-05-02"); empty when it names none.
    const std::string& release() const { return release_; }
    bool hasEntityNumbers() const { return hasNumbers_; }

private:
    // Where a prefix or exact call points: its entity and, for one with
    // overrides, the place of its own.
    struct Place {
        std::uint16_t entity = 0;
        std::uint8_t cqZone = 0, ituZone = 0;
        char continent[2] = {};
        float latitude = 0, longitude = 0, utcOffset = 0;
    };
    // The exact calls: an open-addressed table of indices into `calls_`.
    struct ExactCall {
        std::uint32_t offset = 0;  // in callText_
        std::uint32_t length = 0;
        std::uint32_t place = 0;
    };
    // The prefixes as a tree of their characters: A-Z, 0-9 and '/'.
    static constexpr std::size_t kSymbols = 37;
    struct PrefixNode {
        std::uint32_t place = kNoPlace;
        std::uint16_t next[kSymbols] = {};  // 0: no such child (the root is never one)
    };
    static constexpr std::uint32_t kNoPlace = 0xFFFFFFFF;

    static constexpr std::uint16_t kNoEntity = 0xFFFF;

    class Builder;
    // The place of a character in the prefix tree; kSymbols for one that no
    // prefix holds.
    static std::size_t SymbolOf(char c);
    // A primary prefix as the files write it (after the WAE mark): letters,
    // digits and strokes.
    static bool IsPrimaryPrefix(std::string_view prefix);
    const ExactCall* FindExact(std::string_view call) const;
    std::uint32_t FindPrefix(std::string_view text) const;
    std::uint32_t PlaceOf(std::string_view call) const;
    CallCountry CountryAt(std::uint32_t place) const;

    std::vector<Entity> entities_;
    std::vector<Place> places_;  // each entity's own, and those of keys with overrides
    std::string callText_;
    std::vector<ExactCall> calls_;
    std::vector<std::uint32_t> callSlots_;  // index + 1 into calls_, 0 free; a power of two long
    std::vector<PrefixNode> prefixes_;
    std::vector<std::uint32_t> bundleOrder_;  // of each entity, as BundleOrder gives it
    std::vector<std::uint16_t> byNumber_;     // entity of each ADIF number, kNoEntity for none
    std::string release_;
    bool hasNumbers_ = false;
};

}  // namespace qsl::countries
