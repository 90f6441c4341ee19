// SPDX-License-Identifier: GPL-3.0-or-later
// The envelopes of qsladif --address: one a call the cards go to, in the
// order of its first card, with the record's name, address and country.

#include "qsladif/address_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/country_files.h"

namespace qsl::qsladif {
namespace {

adif::Record Contact(const std::map<std::string, std::string>& fields) {
    adif::Record record;
    for (const auto& [name, value] : fields) record.Set(name, value);
    return record;
}

TEST(Envelopes, OneACallTheCardsGoToWithItsNameAddressAndCountry) {
    countries::CountryFile file = countries::CountryFile::Parse(test::kTestCountryFile, "cty.dat");
    file.TakeEntityNumbers(test::kTestEntityNumbers, "cty.csv");
    const std::vector<adif::Record> records = {
        // The lines of ADDRESS as they stand, the country in capitals after them.
        Contact({{"CALL", "DL1ABC"},
                 {"NAME", "Hans Becker"},
                 {"ADDRESS", "Hans Becker\r\n  Hauptstr. 5\r\n\r\n12345 Berlin"},
                 {"COUNTRY", "Germany"}}),
        // No address in the first record: the envelope comes from the next,
        // which has no name either.
        Contact({{"CALL", "JA1XYZ"}, {"NAME", "Taro"}}),
        // No ADDRESS: QTH and STATE; the country from the country file.
        Contact({{"CALL", "K1ABC"}, {"QTH", "Newington"}, {"STATE", "CT"}}),
        Contact({{"CALL", "ja1xyz"}, {"ADDRESS", "1-2-3 Chiyoda\nTokyo\nJapan"}, {"COUNTRY", "JAPAN"}}),
        // Two stations of one manager: one envelope, to the manager.
        Contact({{"CALL", "3B8CF"}, {"QSL_VIA", "via VK2XX"}, {"NAME", "Jean"}, {"ADDRESS", "PO Box 7\nSydney"}}),
        Contact({{"CALL", "VK9XA"}, {"QSL_VIA", "VK2XX"}, {"ADDRESS", "PO Box 9\nPerth"}}),
        // Nothing to write on the envelope.
        Contact({{"CALL", "4X1AB"}, {"NAME", "Avi"}, {"COUNTRY", "Israel"}}),
        Contact({{"CALL", "K1ABC/MM"}, {"ADDRESS", "MV Example\nc/o the port"}}),
    };
    const Envelopes envelopes = EnvelopesOf(records, &file);
    std::vector<std::vector<std::string>> lines;
    for (const Envelope& envelope : envelopes.envelopes) lines.push_back(envelope.lines);
    EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{
                         {"Hans Becker", "Hauptstr. 5", "12345 Berlin", "GERMANY"},
                         {"JA1XYZ", "1-2-3 Chiyoda", "Tokyo", "JAPAN"},
                         {"K1ABC", "Newington", "CT", "UNITED STATES"},
                         {"VK2XX", "PO Box 7", "Sydney", "AUSTRALIA"},
                         {"K1ABC/MM", "MV Example", "c/o the port"},
                     }));
    EXPECT_EQ(envelopes.envelopes[1].call, "JA1XYZ");
    EXPECT_EQ(envelopes.withoutAddress, std::vector<std::string>{"4X1AB"});
}

}  // namespace
}  // namespace qsl::qsladif
