// SPDX-License-Identifier: GPL-3.0-or-later
// The files qsladif meets, as the real binary in a station directory: an
// output that would overwrite an input or a station file, a device or an
// endless stream as an input, a field past the reader's bound, and a
// standard output that fails.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using QsladifFilesTest = AdifStation;

// 41 bytes with its newline, so in a file that begins with kLog the next record starts at byte 41;
// the message on the broken record further down counts on this.
const std::string kLog = "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <EOR>\n";
// Text before the first tag makes all up to <EOH> a header. The call differs from kLog's, so a
// station file written over with the log's label or record could not compare equal.
const std::string kPending = "qslprint\n<EOH>\n<CALL:4>Q2AB <QSL_SENT:1>Q <EOR>\n";

TEST_F(QsladifFilesTest, AnOutputThatIsAnInputOrAStationFileIsRefused) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", kLog);
    dir.Write("PENDING.ADI", kPending);
    dir.Write("PRINTED.ADI", kPending);
    dir.Write("JOURNAL.LCK", "");
    dir.Write("WAITING.ADI", "");
    dir.Write("qslprint.conf", "stock = strip\n");
    dir.Write("NEXTLABEL.DTA", "5\n");
    dir.Write("scr1.ovr", "picture");
    dir.Write("printer.out", "bytes");
    // symlink fails with EEXIST on a name that exists, so LPT1 has to go before it can become a
    // link to printer.out.
    dir.Remove("LPT1");
    ASSERT_EQ(::symlink("printer.out", (dir.path() / "LPT1").c_str()), 0);
    // A hard link has no target to resolve: title.hard and scr1.ovr are two equal names of one
    // inode, so comparing paths, even resolved ones, would not show that they are the same file.
    ASSERT_EQ(::link((dir.path() / "scr1.ovr").c_str(), (dir.path() / "title.hard").c_str()), 0);
    ASSERT_EQ(::symlink("log.adi", (dir.path() / "log.lnk").c_str()), 0);
    ASSERT_EQ(::symlink("PRINTED.ADI", (dir.path() / "printed.lnk").c_str()), 0);
    ASSERT_EQ(::link((dir.path() / "INFO.DTA").c_str(), (dir.path() / "info.hard").c_str()), 0);
    // Arguments and the message they give, which repeats the output's name as typed. PENDING.ADI
    // as both input and output is reported as an input, so that check wins over the station's.
    // With "< log.adi" the program gets no name for its input, only an open descriptor to hold
    // against the output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"log.adi -o log.adi", "-o log.adi: is an input file, not overwritten"},
        {"log.adi -o ./log.adi", "-o ./log.adi: is an input file, not overwritten"},
        {"log.adi -o log.lnk", "-o log.lnk: is an input file, not overwritten"},
        {"- -o log.adi < log.adi", "-o log.adi: is an input file, not overwritten"},
        {"PENDING.ADI -o PENDING.ADI", "-o PENDING.ADI: is an input file, not overwritten"},
        {"log.adi -o PENDING.ADI", "-o PENDING.ADI: is the station's PENDING.ADI, not overwritten"},
        {"log.adi -o printed.lnk --mark", "-o printed.lnk: is the station's PRINTED.ADI, not overwritten"},
        {"log.adi -o info.hard", "-o info.hard: is the station's INFO.DTA, not overwritten"},
        {"log.adi -o JOURNAL.LCK", "-o JOURNAL.LCK: is the station's JOURNAL.LCK, not overwritten"},
        {"log.adi -o WAITING.ADI", "-o WAITING.ADI: is the station's WAITING.ADI, not overwritten"},
        {"log.adi -o qslprint.conf", "-o qslprint.conf: is the station's qslprint.conf, not overwritten"},
        {"log.adi -o ./NEXTLABEL.DTA", "-o ./NEXTLABEL.DTA: is the station's NEXTLABEL.DTA, not overwritten"},
        {"log.adi -o LPT1", "-o LPT1: is the station's LPT1, not overwritten"},
        {"log.adi -o printer.out", "-o printer.out: is the station's LPT1, not overwritten"},
        {"log.adi -o title.hard", "-o title.hard: is the station's scr1.ovr, not overwritten"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        const CommandResult run = Qsladif(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "qsladif: " + message + "\n");
    }
    // Reading by the first names covers the links too, as they lead to the same data. An output
    // opened with truncation before the check would show here as an empty file, even with the
    // right message and status.
    EXPECT_EQ(dir.Read("log.adi"), kLog);
    EXPECT_EQ(dir.Read("PENDING.ADI"), kPending);
    EXPECT_EQ(dir.Read("PRINTED.ADI"), kPending);
    EXPECT_EQ(dir.Read("JOURNAL.LCK"), "");
    EXPECT_EQ(dir.Read("WAITING.ADI"), "");
    EXPECT_EQ(dir.Read("INFO.DTA"), kTomProfileLine);
    EXPECT_EQ(dir.Read("qslprint.conf"), "stock = strip\n");
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "5\n");
    EXPECT_EQ(dir.Read("scr1.ovr"), "picture");
    EXPECT_EQ(dir.Read("printer.out"), "bytes");

    // Through another station directory, its files are the station's too;
    // a file that is not there yet is a fine output.
    std::filesystem::create_directory(dir.path() / "other");
    dir.Write("other/PRINTED.ADI", kPending);
    const CommandResult other = Qsladif("log.adi --station other -o other/PRINTED.ADI");
    EXPECT_EQ(other.err, "qsladif: -o other/PRINTED.ADI: is the station's PRINTED.ADI, not overwritten\n");
    const CommandResult fresh = Qsladif("log.adi -o new.prn");
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    // Only the set-up bytes at the front are compared; the label follows them.
    EXPECT_EQ(dir.Read("new.prn").substr(0, kPrinterSetUp.size()), kPrinterSetUp);
}

TEST_F(QsladifFilesTest, ADeviceIsRefusedAndAPipeOrStandardInputIsRead) {
    dir.Write("INFO.DTA", kTomProfileLine);
    // Endless, empty and random in turn: each is refused for being a device, whatever reading it
    // would give.
    std::vector<std::string> devices = {"/dev/zero", "/dev/null", "/dev/urandom"};
    struct stat status {};
    // A block device is tried only where the machine has this one. stat needs no right to read the
    // device itself.
    if (::stat("/dev/loop0", &status) == 0 && S_ISBLK(status.st_mode)) devices.push_back("/dev/loop0");
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        const CommandResult run = Qsladif("--list " + device);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qsladif: " + device + ": a device, not an ADIF file\n");
        EXPECT_EQ(run.out, "");
    }
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // Opening a FIFO to write blocks until a reader opens it, so printf runs in the background and
    // wait collects it. The log serves as printf's format and passes unchanged, having no percent
    // sign or backslash. Its last newline is cut: <EOR> already ends the record.
    const CommandResult fifo =
        Shell("printf '" + kLog.substr(0, kLog.size() - 1) + "' > fifo & \"$QSLADIF\" fifo -o -; wait");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_NE(fifo.out.find("Q1XYZ"), std::string::npos);
    // Empty standard input is a log without contacts and no error, though /dev/null named as a
    // file is refused above.
    const CommandResult nothing = Qsladif("- --list");  // standard input is /dev/null here
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    // An endless stream without a tag ends with a word, not with all memory.
    const CommandResult zeros = Shell("\"$QSLADIF\" - --list < /dev/zero");
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(zeros.err, "qsladif: standard input: more than 48 MiB without a tag, not an ADIF file\n");
}

TEST_F(QsladifFilesTest, AFieldPastTheReadersBoundIsABrokenRecord) {
    dir.Write("INFO.DTA", kTomProfileLine);
    // The length given is true, so size alone breaks the record: 20,000,000 bytes against 16 MiB,
    // which is 16,777,216. A whole record stands on either side of it.
    dir.Write("huge.adi", kLog + "<COMMENT:20000000>" + std::string(20'000'000, 'x') + " <EOR>\n" + kLog);
    const CommandResult run = Qsladif("huge.adi --list");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qsladif: huge.adi: record 2 at byte 41: a field longer than 16 MiB\n");
    // The list is written as the log is read: the whole records show.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    // Unlike the list, labels are all or nothing: one broken record and the output file is not
    // even created.
    const CommandResult print = Qsladif("huge.adi -o labels.prn");
    EXPECT_EQ(print.status, 1);
    EXPECT_FALSE(dir.Exists("labels.prn"));
}

TEST_F(QsladifFilesTest, AStandardOutputThatFailsIsAnErrorAndMarksNothing) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", kLog);
    // /dev/full fails every write with ENOSPC. ">&-" starts the program with descriptor 1 closed,
    // so writing gives EBADF; as open hands out the lowest free number, a file opened later could
    // land on 1 and receive the output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"log.adi --list >/dev/full", "No space left on device"},
        {"log.adi --list >&-", "Bad file descriptor"},
        {"log.adi -o - --mark >/dev/full", "No space left on device"},
        {"log.adi -o - --mark >&-", "Bad file descriptor"},
        {"--help >/dev/full", "No space left on device"},
        {"--version >&-", "Bad file descriptor"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(arguments);
        const CommandResult run = Qsladif(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qsladif: standard output: " + reason + "\n");
    }
    // Both --mark runs above have failed by now, so a contact recorded before its label was out
    // would have left this file behind.
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    // The same command with an output that works does mark, and the single call shows that the
    // failed runs added nothing.
    const CommandResult marked = Qsladif("log.adi -o - --mark >/dev/null");
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q1XYZ"});
}

}  // namespace
}  // namespace qsl::e2e
