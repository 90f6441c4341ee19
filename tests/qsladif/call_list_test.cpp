// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif --calls: the contacts of the calls a file of requests holds, in
// the file's order, and its calls that have no contact in the logs named.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_station.h"

namespace qsl::qsladif {
namespace {

// Each test starts with a fresh log of six contacts. Q1AAA is in it twice, so one requested call
// can bring two contacts, and Q3CCC and Q5EEE are never requested.
class CallsRun : public test::ToolStation {
protected:
    CallsRun() {
        std::string log;
        // Starting at 10 keeps the minutes at two digits: the times run from 1210 to 1215 and fit
        // the fixed length in TIME_ON:4. Likewise a call added here must have five characters to
        // fit CALL:5.
        int minute = 10;
        for (const char* call : {"Q1AAA", "Q2BBB", "Q3CCC", "Q1AAA", "Q4DDD", "Q5EEE"})
            log += "<CALL:5>" + std::string(call) + " <QSO_DATE:8>20261220 <TIME_ON:4>12" + std::to_string(minute++) +
                   " <BAND:3>20m <MODE:3>SSB <EOR>\n";
        dir_.Write("log.adi", log);
    }
};

TEST_F(CallsRun, TheFilesCallsInItsOrderFirstInFirstOut) {
    // The lines differ in quotes, letter case, separator and blanks around the call. Q4DDD comes
    // back at the end and must not bring its contact a second time.
    const std::string calls = dir_.Write("requests.csv",
                                         "call,name   # as a logger exports it\n"
                                         "\"q4ddd\",Dave\n"
                                         "\n"
                                         "# answered on Monday:\n"
                                         "Q1AAA;Anne\n"
                                         "Q7GGG\n"
                                         "  Q2BBB  \t2026-12-20\n"
                                         "Q4DDD,again\n");
    ASSERT_EQ(Run({"--calls", calls, "--list", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(ListedFromCall(5), (std::vector<std::string>{"Q4DDD", "Q1AAA", "Q1AAA", "Q2BBB"}));
    EXPECT_EQ(err_.str(), "qsladif: " + calls + ":1: not a callsign, skipped: \"call\"\n" + "qsladif: " + calls +
                              ":6: Q7GGG: no contact in the logs\n");

    // A run prints in that order.
    ASSERT_EQ(Run({"--calls", calls, "-o", "labels.prn", "log.adi"}), 0) << err_.str();
    const std::string bytes = dir_.Read("labels.prn");
    EXPECT_LT(bytes.find("* *  Q4DDD  * *"), bytes.find("* *  Q1AAA  * *"));
    EXPECT_LT(bytes.find("* *  Q1AAA  * *"), bytes.find("* *  Q2BBB  * *"));
    EXPECT_EQ(bytes.find("Q3CCC"), std::string::npos);
    // One label for Q4DDD, two for Q1AAA and one for Q2BBB make the four.
    EXPECT_NE(err_.str().find("qsladif: 4 labels written\n"), std::string::npos) << err_.str();
}

TEST_F(CallsRun, AFileThatGivesNoCallsOrClashesIsRefused) {
    const std::string empty = dir_.Write("empty.txt", "# nothing yet\n\n");
    // Only the path is formed here; the file must not be written, or the case of a missing file is
    // lost.
    const std::string missing = dir_.File("missing.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Trouble with the file ends in status 1, a clash of options in 2. The clash cases name the
    // empty file too, yet expect the clash as the only message.
    for (const Case& c : {
             Case{{"--calls", empty}, 1, "qsladif: --calls " + empty + ": no call in it\n"},
             Case{{"--calls", missing}, 1, "qsladif: --calls " + missing + ": File not found\n"},
             Case{{"--calls", dir_.path().string()},
                  1,
                  "qsladif: --calls " + dir_.path().string() + ": Path/File access error\n"},
             Case{{"--calls", empty, "--sort", "call"},
                  2,
                  "qsladif: --calls keeps the order of its file: give no --sort with it\n"},
             Case{{"--calls", empty, "--call", "Q1AAA"}, 2, "qsladif: --call and --calls: give one of them\n"},
         }) {
        std::vector<std::string> args = c.args;
        args.emplace_back("log.adi");
        EXPECT_EQ(Run(args), c.status) << c.err;
        EXPECT_EQ(err_.str(), c.err);
    }
}

}  // namespace
}  // namespace qsl::qsladif
