// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the profile reader as the content of "INFO.DTA".
// A read either fills all eleven fields or fails with "Input past end of
// file" and leaves the profile as it was; a value never holds a NUL or a
// byte 1A; whatever the writer makes of a profile the reader made reads back
// as the same profile, and so does any profile whose values hold no double
// quote, NUL or 1A. The input is also
// cut at its NUL bytes into eleven values to try the writer on them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/failure.h"
#include "fuzz_check.h"
#include "station/profile_file.h"

using qsl::fuzz::Require;

namespace {

std::vector<std::string*> Fields(qsl::StationProfile& p) {
    return {&p.firstName,     &p.ownCall,         &p.rigInfo,     &p.antennaInfo, &p.pleasePhrase, &p.thanksPhrase,
            &p.confirmPhrase, &p.contactOnPhrase, &p.mhzOfPhrase, &p.atPhrase,    &p.reportPhrase};
}

bool Writable(qsl::StationProfile& profile) {
    for (const std::string* field : Fields(profile)) {
        if (field->find_first_of(std::string_view("\"\0\x1A", 3)) != std::string::npos) return false;
    }
    return true;
}

void RequireRoundTrip(qsl::StationProfile& profile, bool evenWithQuotes = false) {
    if (!evenWithQuotes && !Writable(profile)) return;
    qsl::StationProfile back;
    qsl::ParseProfile(back, qsl::FormatProfile(profile));
    Require(back == profile, "a written profile reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    qsl::StationProfile profile;
    for (std::string* field : Fields(profile)) *field = "untouched";
    const qsl::StationProfile before = profile;
    try {
        qsl::ParseProfile(profile, bytes);
        for (std::string* field : Fields(profile)) {
            Require(field->find_first_of(std::string_view("\0\x1A", 2)) == std::string::npos,
                    "a value read holds no NUL and no 1A");
        }
        // Whatever the reader takes, a double quote inside a value included,
        // the writer must give back.
        RequireRoundTrip(profile, true);
    } catch (const qsl::Failure& failure) {
        Require(std::string_view(failure.what()) == "Input past end of file", "the one reader failure");
        Require(profile == before, "a failed read leaves the profile as it was");
    }

    qsl::StationProfile cut;
    std::size_t start = 0;
    for (std::string* field : Fields(cut)) {
        if (start > bytes.size()) break;
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        *field = bytes.substr(start, end - start);
        start = end + 1;
    }
    RequireRoundTrip(cut);
    return 0;
}
