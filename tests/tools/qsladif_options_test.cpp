// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif's choice of records by QSL_SENT, and the options that reach the
// label or the choice, read from the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "qsladif_tool.h"

namespace qsl::qsladif {
namespace {

Options Parsed(std::vector<std::string> args) {
    args.push_back("log.adi");
    return ParseOptions(args, 2026);
}

adif::Record WithSent(const char* sent) {
    adif::Record record;
    record.Set("CALL", "Q1XYZ");
    if (sent != nullptr) record.Set("QSL_SENT", sent);
    return record;
}

// Each QSL_SENT value (none, empty, and each letter in both cases) under the
// default, --sent and --all: T taken, - left out, n left out for N alone.
TEST(QsladifChoice, ByQslSent) {
    const std::vector<const char*> values = {nullptr, "", "R", "r", "Q", "q", "N", "n", "I", "i", "Y", "y"};
    struct Case {
        std::vector<std::string> options;
        std::string choices;  // one letter for each of `values`
    };
    const std::vector<Case> cases = {
        {{}, "TTTTTTnn----"},
        {{"--sent", "N"}, "------TT----"},
        {{"--sent", "n,R,q"}, "--TTTTTT----"},
        {{"--sent", "none,R,Q"}, "TTTTTT------"},
        {{"--sent", "Y,I"}, "--------TTTT"},
        {{"--all"}, "TTTTTTTTTTTT"},
    };
    for (const Case& c : cases) {
        const Options options = Parsed(c.options);
        std::string choices;
        for (const char* value : values) {
            const Choice choice = Choose(WithSent(value), options);
            choices += choice == Choice::Taken ? 'T' : choice == Choice::LeftOutForN ? 'n' : '-';
        }
        EXPECT_EQ(choices, c.choices) << ::testing::PrintToString(c.options);
    }
    // A record that the other options leave out is not one left out for N.
    EXPECT_EQ(Choose(WithSent("N"), Parsed({"--call", "Q2AB"})), Choice::LeftOut);
}

TEST(QsladifOptions, WrongValuesAreRefusedWithTheirReason) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--sent", "X"}, "--sent: not a QSL_SENT value: \"X\" (Y, N, R, Q, I or none)"},
        {{"--sent", "N,"}, "--sent: not a QSL_SENT value: \"\" (Y, N, R, Q, I or none)"},
        {{"--sent", "N", "--all"}, "--all and --sent: give one of them"},
        {{"--date-format", "DD\x1b@\fMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", "DD\x7fMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", "DD\nMON"}, "--date-format: holds a control character, which the printer would obey"},
        {{"--date-format", ""}, "--date-format needs a value"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        try {
            Parsed(args);
            ADD_FAILURE() << "taken";
        } catch (const UsageError& bad) {
            EXPECT_EQ(std::string(bad.what()), message);
        }
    }
}

// The date format reaches the label in the printer's code page, as a value
// of a log would: UTF-8 and ISO 8859-1 letters become code page 437, and a
// character that stands for a control byte there becomes '?'.
TEST(QsladifOptions, TheDateFormatIsTakenInThePrintersCodePage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DD-MON-YYYY", "DD-MON-YYYY"},
        {"DD\xc2\xb7MON", "DD\xfaMON"},   // a middle dot in UTF-8
        {"DD\xb7MON", "DD\xfaMON"},       // and in ISO 8859-1
        {"DD\xe2\x86\x90MON", "DD?MON"},  // the arrow that stands for ESC
    };
    for (const auto& [given, taken] : cases) {
        const Options options = Parsed({"--date-format", given});
        EXPECT_EQ(options.label.dateFormat, taken) << given;
        EXPECT_TRUE(options.label.reformatDate);
    }
}

}  // namespace
}  // namespace qsl::qsladif
