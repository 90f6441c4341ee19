// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's bytes of a fixed set of runs through the real binaries, each
// compared with the bytes the programs printed for it before the label run
// had a room of its own (the files of strip_runs/): the worked example, a
// batch of 50 contacts, a run of qsladif to a file and the alignment grid.
// A run that differs leaves its bytes beside the build's test, for cmp.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "support/run_command.h"

namespace qsl {
namespace {

using pty::Dump;
using pty::PtyProgram;

// The bytes of the run `name` as the programs printed them.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(QSL_STRIP_RUNS) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The run's bytes are those of its fixture; when not, they are kept in the
// build tree for a look with cmp.
void ExpectAsBefore(const std::string& name, const std::string& printed) {
    const std::string expected = Fixture(name);
    if (printed == expected) return;
    const std::filesystem::path kept = std::filesystem::path(QSL_STRIP_RUNS_OUT) / name;
    std::filesystem::create_directories(kept.parent_path());
    std::ofstream(kept, std::ios::binary) << printed;
    ADD_FAILURE() << name << " differs from what the programs printed before: cmp " << kept.string() << " "
                  << (std::filesystem::path(QSL_STRIP_RUNS) / name).string();
}

// The keys of one contact at the callsign prompt, up to its confirmation.
std::string ContactKeys(std::string_view callsign, std::string_view time, std::string_view report, char card) {
    return std::string(callsign) + "\r" + std::string(time) + "\r" + std::string(report) + "\r" + card + "Y";
}

class StripRuns : public testing::Test, public test::ProgramStation {
protected:
    PtyProgram& StartAtMenu(const std::string& profile, const std::optional<pty::ProgramOptions>& options = {}) {
        dir.Write("INFO.DTA", profile);
        run_.emplace(options.value_or(Options()));
        if (!test::WaitForMenu(*run_)) ADD_FAILURE() << "no main menu:\n" << Dump(*run_);
        return *run_;
    }
    void StartBatch(std::string_view date, std::string_view frequency, std::string_view mode) {
        run_->Send("1\r");
        ASSERT_TRUE(run_->WaitForTextAt(17, 11, "Please Enter The Date")) << Dump(*run_);
        run_->Send(std::string(date) + "\r" + std::string(frequency) + "\r" + std::string(mode) + "\r");
        ASSERT_TRUE(run_->WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(*run_);
    }

    // Keys the fifty contacts into qslprint started with `options`, up to
    // the main menu again.
    void KeyTheBatch(const pty::ProgramOptions& options) {
        PtyProgram& run = StartAtMenu(BatchProfile(), options);
        ASSERT_NO_FATAL_FAILURE(StartBatch("12-VI-24", "7.074", "CW"));
        for (int contact = 1; contact <= 50; ++contact) {
            const std::string number = std::to_string(contact);
            const std::string callsign = contact % 7 == 0 ? "\xC3\x96"
                                                            "E" +
                                                                number + "\xC3\x84X"
                                                          : "Q" + number + "AB";
            const std::string report = contact % 10 == 3
                                           ? "599 and a good strong signal with some QSB at times " + number
                                           : std::to_string(50 + contact % 10) + "9";
            run.Send(ContactKeys(callsign, "1" + std::to_string(1000 + contact).substr(1), report,
                                 contact % 3 == 0 ? 'T' : 'P'));
            if (contact < 50) {
                ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
            }
        }
        ASSERT_TRUE(run.WaitForText("CONTINUE Y/N ?")) << Dump(run);
        run.Send("\r");
        ASSERT_TRUE(test::WaitForMenu(run)) << Dump(run);
    }

    // The profile of the batch: letters of code page 437 beyond ASCII, a rig
    // line that the 80-column rule breaks.
    static std::string BatchProfile() {
        return test::ProfileLine("J\x81rgen",
                                 "Q9\x8E"
                                 "BC",
                                 "Transceiver of one hundred watts with an automatic tuner",
                                 "Yagi at 20 m above ground");
    }

    std::optional<PtyProgram> run_;
};

TEST_F(StripRuns, TheWorkedExample) {
    PtyProgram& run = StartAtMenu(test::kTomProfileLine);
    ASSERT_NO_FATAL_FAILURE(StartBatch("03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q1XYZ", "1423", "59", 'P') + "P\r");
    ASSERT_TRUE(test::WaitForMenu(run)) << Dump(run);
    ExpectAsBefore("worked_example.prn", Printed());
}

// Fifty contacts to the batch-full prompt: thanks and please, letters of
// code page 437 beyond ASCII, a report long enough that the 80-column rule
// breaks its line, and a profile whose rig line breaks too.
TEST_F(StripRuns, ABatchOfFifty) {
    ASSERT_NO_FATAL_FAILURE(KeyTheBatch(Options()));
    ExpectAsBefore("batch_of_fifty.prn", Printed());
}

// To a printer that is a device (a pipe here, read once the program has
// ended: the run fits in the pipe's buffer), the run goes whole in a few
// large writes, never a write a byte; strace counts the program's writes
// to the device.
TEST_F(StripRuns, ABatchOfFiftyReachesADeviceInAFewWrites) {
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    dir.Remove("LPT1");
    ASSERT_EQ(::mkfifo(dir.File("LPT1").c_str(), 0600), 0);
    const int reader = ::open(dir.File("LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    pty::ProgramOptions options = Options();
    options.arguments = {
        "-f",           "-qq", "-y", "-e", "trace=write,writev,pwrite64,pwritev,pwritev2", "-o", dir.File("trace.txt"),
        options.program};
    options.program = "/usr/bin/strace";
    // LeakSanitizer cannot work under ptrace.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.env.emplace_back(
        "ASAN_OPTIONS",
        (sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : "") + "detect_leaks=0");
    ASSERT_NO_FATAL_FAILURE(KeyTheBatch(options));
    run_->Send("99\r");
    ASSERT_TRUE(run_->WaitForTextAt(22, 32, "ARE YOU SURE ?? ")) << Dump(*run_);
    run_->Send("y");
    ASSERT_TRUE(run_->WaitExit().has_value()) << Dump(*run_);

    std::string printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) printed.append(buffer, std::size_t(got));
    ::close(reader);
    ExpectAsBefore("batch_of_fifty.prn", printed);

    // strace names each descriptor's file after it: "write(5</tmp/.../LPT1>, ...".
    const std::string device = "<" + std::filesystem::canonical(dir.File("LPT1")).string() + ">,";
    std::istringstream trace(dir.Read("trace.txt"));
    int writes = 0;
    for (std::string line; std::getline(trace, line);) writes += line.find(device) != std::string::npos ? 1 : 0;
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 20) << "write calls to the device for " << printed.size() << " bytes";
    RecordProperty("device_writes", writes);
}

TEST_F(StripRuns, TheAlignmentGridTwice) {
    PtyProgram& run = StartAtMenu(test::kTomProfileLine);
    run.Send("3\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 24, "Proceed with alignment (Y/[N]) ? ")) << Dump(run);
    run.Send("Y\r");
    ASSERT_TRUE(run.WaitForTextAt(8, 25, "Run Alignment Again (Y/[N]) ? ")) << Dump(run);
    run.Send("Y\rN\r");
    ASSERT_TRUE(test::WaitForMenu(run)) << Dump(run);
    ExpectAsBefore("alignment_grid.prn", Printed());
}

// A log of several kinds of record: a contact qslprint keyed (its typed
// texts), other programs' records in UTF-8 and in ISO 8859-1, letters that
// code page 437 lacks (Polish, Greek, Cyrillic, a combining accent), the
// station's own values in the record, fields missing, a frequency to round.
constexpr std::string_view kLog =
    "log of several programs <EOH>\n"
    "<CALL:5>Q1XYZ<QSO_DATE:8>19890303<TIME_ON:4>1423<FREQ:6>14.205<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59"
    "<QSL_SENT:1>Q<APP_QSLPRINT_CALL:5>Q1XYZ<APP_QSLPRINT_DATE:9>03-III-89<APP_QSLPRINT_TIME:4>1423"
    "<APP_QSLPRINT_FREQ:6>14.205<APP_QSLPRINT_MODE:3>SSB<APP_QSLPRINT_REPORT:2>59<APP_QSLPRINT_CARD:1>P<EOR>\n"
    "<CALL:6>SP9XYZ<QSO_DATE:8>20261220<TIME_ON:6>183015<FREQ:9>14.075123<MODE:4>MFSK<SUBMODE:3>FT4"
    "<RST_SENT:3>-10<MY_NAME:7>\xC5\x81ukasz<STATION_CALLSIGN:5>SP9AA<QSL_RCVD:1>Y<EOR>\n"
    "<CALL:5>SV1AB<QSO_DATE:8>20260101<TIME_ON:4>0905<FREQ:3>7.1<MODE:2>CW<RST_SENT:3>599"
    "<MY_NAME:6>\xCE\x96\xCE\xB5\xCF\x80<MY_RIG:17>\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE FT-991"
    "<MY_ANTENNA:5>Zoe\xCC\x81<EOR>\n"
    "<CALL:6>DL2\xD6XY<QSO_DATE:8>20250315<MODE:2>FM<RST_SENT:2>5\xBD<MY_NAME:4>J\xF6rg<EOR>\n"
    "<CALL:5>G4ABC<EOR>\n";

TEST_F(StripRuns, QsladifToAFile) {
    dir.Write("INFO.DTA", test::kTomProfileLine);
    dir.Write("log.adi", kLog);
    const test::CommandResult result = test::RunCommand({QSLADIF_BINARY, "log.adi", "-o", "run.prn"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    ExpectAsBefore("qsladif_to_a_file.prn", dir.Read("run.prn"));
}

}  // namespace
}  // namespace qsl
