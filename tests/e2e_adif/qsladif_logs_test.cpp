// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif on the shapes of real programs' logs, as the real binary: user
// fields whose names hold blanks, a file without a header whose value holds
// <EOH>, a file with no <EOR> at all, records without a callsign, and logs
// that come through a pipe slowly or from a standard input left
// non-blocking.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

using QsladifLogsTest = AdifStation;

TEST_F(QsladifLogsTest, ReadsWhatRealProgramsWrite) {
    dir.Write("INFO.DTA", kTomProfileLine);
    struct Case {
        const char* what;
        std::string log;
        int status;
        std::vector<std::string> printed;  // the calls, in PRINTED.ADI
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a user field whose name holds blanks",
         "<CALL:4>K5XY <Seq (S):3>001 <EOR>\n",
         0,
         {"K5XY"},
         "qsladif: 1 label written\n"},
        {"no header, <EOH> inside a value",
         "<CALL:4>W1AW <COMMENT:5><EOH> <EOR>\n<CALL:4>K1AB <EOR>\n",
         0,
         {"W1AW", "K1AB"},
         "qsladif: 2 labels written\n"},
        {"no <EOR> at all",
         "<CALL:4>W1AW <CALL:4>K1AB",
         1,
         {},
         "qsladif: log.adi: no whole record in it: record 1 at byte 0: the record ends before its <EOR>\n"},
        {"records without a callsign",
         "<QSO_DATE:8>20240101 <EOR>\n<CALL:0> <EOR>\n<CALL:4>K1AB <EOR>\n",
         0,
         {"K1AB"},
         "qsladif: 2 records without CALL left out\nqsladif: 1 label written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Remove("PRINTED.ADI");
        dir.Remove("PENDING.ADI");
        dir.Write("log.adi", c.log);
        const CommandResult run = Qsladif("log.adi -o labels.prn --mark");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (c.printed.empty()) {
            EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
        } else {
            EXPECT_EQ(Calls("PRINTED.ADI"), c.printed);
        }
    }
    // The user field travels into PRINTED.ADI under its own name.
    dir.Remove("PRINTED.ADI");
    dir.Write("log.adi", cases[0].log);
    ASSERT_EQ(Qsladif("log.adi -o labels.prn --mark").status, 0);
    EXPECT_EQ(Records("PRINTED.ADI").at(0).Get("SEQ (S)"), "001");
    // --list leaves the same records out.
    dir.Write("log.adi", cases[3].log);
    const CommandResult list = Qsladif("log.adi --list --reprint");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    EXPECT_EQ(list.err, "qsladif: 2 records without CALL left out\n");
}

// Wrong value lengths run several contacts into one record that names CALL
// again and again: each such record is told, with its fields and where it
// stands, the first ten of them with a count of the rest.
TEST_F(QsladifLogsTest, ARecordThatNamesAFieldTwiceIsTold) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::string runTogether =
        "<CALL:5>Q1ABC <QSO_DATE:8>20261220 <CALL:5>Q1DEF <MODE:2>CW <call:5>Q1GHI <mode:2>CW <EOR>\n";
    dir.Write("log.adi", "log\n<EOH>\n<CALL:5>Q1ONE <EOR>\n" + runTogether);
    const CommandResult list = Qsladif("log.adi --list");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "qsladif: log.adi: record 2 at byte 30: CALL, MODE more than once, the first taken\n");
    EXPECT_NE(list.out.find("Q1ABC"), std::string::npos) << list.out;

    std::string many;
    for (int i = 0; i < 12; ++i) many += runTogether;
    dir.Write("many.adi", many);
    const CommandResult manyList = Qsladif("many.adi --list");
    EXPECT_EQ(manyList.status, 0) << manyList.err;
    EXPECT_EQ(std::count(manyList.err.begin(), manyList.err.end(), '\n'), 11) << manyList.err;
    EXPECT_TRUE(manyList.err.ends_with("qsladif: 2 more records with a field twice\n")) << manyList.err;
    EXPECT_NE(manyList.err.find("many.adi: record 10 at byte " + std::to_string(9 * runTogether.size()) + ":"),
              std::string::npos)
        << manyList.err;
}

// A log from a pipe is read as it comes: a writer slower than the reader,
// one that has not opened its end yet, and a standard input that another
// program left non-blocking.
TEST_F(QsladifLogsTest, ALogFromAPipeIsReadAsItComes) {
    dir.Write("INFO.DTA", kTomProfileLine);
    const std::string first = "<CALL:4>W1AW <QSO_DATE:8>20240101 <EOR>\n";
    const std::string second = "<CALL:4>K1AB <QSO_DATE:8>20240102 <EOR>\n";
    dir.Write("first.adi", first);
    dir.Write("second.adi", second);
    const std::vector<std::string> commands = {
        // A record cut in two by a pause of the writer.
        "\"$QSLADIF\" --list <(head -c 20 first.adi; sleep 1; tail -c +21 first.adi; cat second.adi)",
        "(head -c 20 first.adi; sleep 1; tail -c +21 first.adi; cat second.adi) | \"$QSLADIF\" --list -",
        // A named pipe whose writer comes a second late.
        "mkfifo late; (sleep 1; cat first.adi second.adi > late) & \"$QSLADIF\" --list late; status=$?; wait; "
        "exit $status",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CommandResult run = Shell("exec bash -c '" + command + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("W1AW"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("K1AB"), std::string::npos) << run.out;
        dir.Remove("late");
    }

    // Standard input a pipe that its writer set non-blocking, written to
    // after a pause: waited on, not "Disk-media error".
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK), 0);
    int out[2], err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (::chdir(dir.path().c_str()) != 0) _exit(126);
        ::execl(QSLADIF_BINARY, "qsladif", "--list", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipe[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(pipe[1], first.data(), 20), 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string rest = first.substr(20) + second;
    ASSERT_EQ(::write(pipe[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(pipe[1]);
    const auto readAll = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
        ::close(fd);
        return text;
    };
    const std::string listed = readAll(out[0]);
    const std::string told = readAll(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told;
    EXPECT_EQ(told, "");
    EXPECT_NE(listed.find("W1AW"), std::string::npos) << listed;
    EXPECT_NE(listed.find("K1AB"), std::string::npos) << listed;
}

}  // namespace
}  // namespace qsl::e2e
