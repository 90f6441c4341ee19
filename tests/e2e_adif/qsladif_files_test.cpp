// The files qsladif meets, as the real binary in a station directory: an
// output that would overwrite an input or a station file, a device or an
// endless stream as an input, a field past the reader's bound, and a
// standard output that fails.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using QsladifFilesTest = AdifStation;

const std::string kLog = "<CALL:5>Q1XYZ <QSO_DATE:8>20261220 <EOR>\n";

TEST_F(QsladifFilesTest, ADeviceIsRefusedAndAPipeOrStandardInputIsRead) {
    dir.Write("INFO.DTA", kTomProfileLine);
    std::vector<std::string> devices = {"/dev/zero", "/dev/null", "/dev/urandom"};
    struct stat status {};
    if (::stat("/dev/loop0", &status) == 0 && S_ISBLK(status.st_mode)) devices.push_back("/dev/loop0");
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        const CommandResult run = Qsladif("--list " + device);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qsladif: " + device + ": a device, not an ADIF file\n");
        EXPECT_EQ(run.out, "");
    }
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const CommandResult fifo =
        Shell("printf '" + kLog.substr(0, kLog.size() - 1) + "' > fifo & \"$QSLADIF\" fifo -o -; wait");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_NE(fifo.out.find("Q1XYZ"), std::string::npos);
    const CommandResult nothing = Qsladif("- --list");  // standard input is /dev/null here
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    // An endless stream without a tag ends with a word, not with all memory.
    const CommandResult zeros = Shell("\"$QSLADIF\" - --list < /dev/zero");
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(zeros.err, "qsladif: standard input: more than 48 MiB without a tag, not an ADIF file\n");
}

TEST_F(QsladifFilesTest, AFieldPastTheReadersBoundIsABrokenRecord) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("huge.adi", kLog + "<COMMENT:20000000>" + std::string(20'000'000, 'x') + " <EOR>\n" + kLog);
    const CommandResult run = Qsladif("huge.adi --list");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qsladif: huge.adi: record 2 at byte 41: a field longer than 16 MiB\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(QsladifFilesTest, AStandardOutputThatFailsIsAnErrorAndMarksNothing) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("log.adi", kLog);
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
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
    const CommandResult marked = Qsladif("log.adi -o - --mark >/dev/null");
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), std::vector<std::string>{"Q1XYZ"});
}

}  // namespace
}  // namespace qsl::e2e
