// SPDX-License-Identifier: GPL-3.0-or-later
// The writer writes what the reader reads back, field for field; values
// travel between code page 437 and what log programs write.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "adif/adif.h"
#include "adif/code_page.h"
#include "text/typed_bytes.h"

namespace qsl::adif {
namespace {

TEST(AdifWriter, WhatItWritesReadsBackExactly) {
    File file;
    file.hasHeader = true;
    file.headerText = "Written by a test\r\n";
    file.headerFields = {{"ADIF_VER", "3.1.4", ""}, {"PROGRAMID", "qslprint", ""}};
    Record awkward;
    awkward.Set("CALL", "Q1XYZ");
    awkward.Set("COMMENT", "<EOR> and <eoh>, a:b <CALL:3>Q2 >");
    awkward.Set("NOTES", "two\r\nlines\n");
    awkward.Set("RST_SENT", "");
    awkward.Set("FREQ", "14.205", "N");
    awkward.Set("SOTA_PTS", "4", ":N");  // a second colon belongs to the type
    awkward.Set("NAME", "J\xc3\xbcrgen \xe2\x82\xac");
    awkward.Set("APP_QSLPRINT_DATE", "03-III-89");
    awkward.Set("SEQ (S)", "001");  // a blank inside a name is fine
    Record plain;
    plain.Set("CALL", "Q2AB");
    file.records = {awkward, plain, plain};

    const std::string bytes = Write(file);
    const File back = Read(bytes);
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.headerText, file.headerText);
    EXPECT_EQ(back.headerFields, file.headerFields);
    EXPECT_EQ(back.records, file.records);
    EXPECT_EQ(back.endOfLastRecord, bytes.size() - 2);  // the last <EOR>, before its line end
    EXPECT_EQ(FormatRecord(plain), "<CALL:4>Q2AB <EOR>\r\n");

    // Without a header, a value holding <EOH> gets one, so that it is not
    // taken for the end of a header.
    File bare;
    bare.records = {awkward};
    EXPECT_EQ(Read(Write(bare)).records, bare.records);
    bare.records = {plain};
    EXPECT_EQ(Write(bare), "<CALL:4>Q2AB <EOR>\r\n");
}

// The text of many records is made in one piece from their sizes: each size
// is that of the record's text, whatever the lengths of its values and
// types, and records added to a text follow what it holds.
TEST(AdifWriter, SizeOfARecordIsThatOfItsText) {
    Record empty;
    Record lengths;
    lengths.Set("CALL", "Q1XYZ");
    lengths.Set("RST_SENT", "");
    lengths.Set("COMMENT", std::string(9, 'x'));
    lengths.Set("NOTES", std::string(10, 'y'));
    lengths.Set("ADDRESS", std::string(1234, 'z'));
    lengths.Set("FREQ", "14.205", "N");
    lengths.Set("SOTA_PTS", "4", ":N");
    lengths.Set("NAME", "J\xc3\xbcrgen");
    for (const Record& record : {empty, lengths}) EXPECT_EQ(FormattedSize(record), FormatRecord(record).size());

    std::string text = "head ";
    AppendRecord(text, lengths);
    AppendRecord(text, empty);
    EXPECT_EQ(text, "head " + FormatRecord(lengths) + FormatRecord(empty));
}

TEST(AdifWriter, RefusesWhatNoReaderCouldReadBack) {
    for (const char* name : {"", " CALL", "CALL ", "A:B", "A<B", "A>B", "A,B", "A\tB"}) {
        SCOPED_TRACE(name);
        Record record(std::vector<Field>{{name, "x", ""}});
        EXPECT_THROW(FormatRecord(record), std::invalid_argument);
    }
    File file;
    file.headerText = "a <b> c";
    EXPECT_THROW(Write(file), std::invalid_argument);
}

TEST(AdifText, ValuesInUtf8OrLatin1BecomeCodePage437) {
    const std::pair<std::string, std::string> cases[] = {
        {"Q1XYZ", "Q1XYZ"},
        {"J\xc3\xbcrgen", "J\x81rgen"},  // UTF-8 u with diaeresis
        {"J\xfcrgen", "J\x81rgen"},      // the same in ISO 8859-1
        {"Espa\xc3\xb1"
         "a",
         "Espa\xa4"
         "a"},                        // n with tilde
        {"10 \xe2\x82\xac", "10 ?"},  // the euro sign has no place
        {"\xc3\xa9t\xc3", "??t?"},    // cut UTF-8: read as ISO 8859-1
        {"a\r\nb\tc", "a  b c"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ToCp437(value), expected);
    }
}

TEST(AdifText, EveryTypedByteComesBackFromItsUtf8Form) {
    std::string typed;
    for (int byte = 1; byte < 256; ++byte)
        if (chars::CanBeTyped(static_cast<std::uint8_t>(byte))) typed.push_back(static_cast<char>(byte));
    EXPECT_EQ(TypedFromUtf8(Cp437ToUtf8(typed)), typed);
    // Any other byte, written as its picture, comes back as a blank.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    const std::string utf8 = Cp437ToUtf8(every);
    for (unsigned char c : utf8) EXPECT_FALSE(c < 0x20 || c == 0x7F);
    const std::string back = TypedFromUtf8(utf8);
    ASSERT_EQ(back.size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(every[i]);
        EXPECT_EQ(back[i], chars::CanBeTyped(byte) ? every[i] : ' ') << "byte " << int{byte};
    }
    // From another log, the pictures of the control bytes stay off the
    // label: the printer would take them as commands.
    for (unsigned char c : ToCp437(utf8)) EXPECT_FALSE(c < 0x20 || c == 0x7F);
    for (const char* picture : {"\xc2\xb6", "\xa7", "\xe2\x98\xba", "\xe2\x8c\x82"}) EXPECT_EQ(ToCp437(picture), "?");
}

}  // namespace
}  // namespace qsl::adif
