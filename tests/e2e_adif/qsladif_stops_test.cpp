// SPDX-License-Identifier: GPL-3.0-or-later
// qsladif stopped from outside (Ctrl+C on its terminal, SIGTERM) where a
// run waits: for the station's journal that another program holds, and for
// a printer that takes no more. It stops at once, says in one line what it
// left, leaves the journal as the next program expects it and ends by the
// signal.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

// Well within the 30 s that qsladif waits for the journal and the 20 s it
// waits for a printer.
constexpr auto kPromptly = 10s;

// A log of `count` contacts, Q0AA upwards.
std::string LogOf(int count) {
    std::string log;
    for (int i = 0; i < count; ++i) {
        const std::string call =
            "Q" + std::to_string(i % 10) + static_cast<char>('A' + i / 260 % 26) + static_cast<char>('A' + i / 10 % 26);
        log += "<CALL:" + std::to_string(call.size()) + ">" + call +
               " <QSO_DATE:8>20261220 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 <EOR>\n";
    }
    return log;
}

// How a stop reaches qsladif: the terminal's Ctrl+C, or a signal sent.
struct Stop {
    const char* name;
    int signal;
    bool key;
};
constexpr Stop kStops[] = {{"Ctrl+C", SIGINT, true}, {"SIGTERM", SIGTERM, false}};

class QsladifStops : public AdifStation {
protected:
    void SetUp() override {
        dir.Write("INFO.DTA", kTomProfileLine);
        dir.Write("qslprint.conf", "stock = Avery L7160\n");
    }
    static void Send(PtyProgram& run, const Stop& stop) {
        if (stop.key) run.Send("\x03");
        else run.Signal(stop.signal);
    }
    // qsladif ended by the stop's signal, soon, with `line` last.
    static void ExpectStopped(PtyProgram& run, const Stop& stop, const std::string& line) {
        const std::optional<ExitStatus> status = run.WaitExit(kPromptly);
        ASSERT_TRUE(status) << run.output();
        EXPECT_FALSE(status->exited) << status->code;
        EXPECT_EQ(status->signal, stop.signal);
        EXPECT_TRUE(run.output().ends_with(line + "\r\n")) << run.output();
    }
    // The job tags that PENDING.ADI's records carry, one per record.
    std::vector<std::string> Jobs() const {
        std::vector<std::string> jobs;
        if (!dir.Exists("PENDING.ADI")) return jobs;
        for (const adif::Record& record : Records("PENDING.ADI")) jobs.push_back(record.Get("APP_QSLPRINT_JOB"));
        return jobs;
    }
};

// Another program holds the journal: the stop ends the wait at once, and
// nothing is claimed, printed or taken off the sheet.
TEST_F(QsladifStops, AStopWhileTheJournalIsBusyPrintsNothing) {
    dir.Write("log.adi", LogOf(3));
    for (const Stop& stop : kStops) {
        SCOPED_TRACE(stop.name);
        const int lock = ::open(dir.File("JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        const std::unique_ptr<PtyProgram> run = StartQsladif({"log.adi"});
        ASSERT_TRUE(run->WaitForOutput("waiting for the station's journal", kPromptly)) << run->output();
        Send(*run, stop);
        ExpectStopped(
            *run, stop,
            std::string("qsladif: stopped by ") + (stop.signal == SIGINT ? "SIGINT" : "SIGTERM") + ": nothing printed");
        ::close(lock);
        EXPECT_EQ(dir.Read("LPT1"), "");
        EXPECT_FALSE(dir.Exists("NEXTLABEL.DTA"));
        EXPECT_EQ(Jobs(), std::vector<std::string>{});
    }
    // The contacts are the next run's to print, from the first label.
    const CommandResult next = Qsladif("log.adi");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "qsladif: 3 labels printed, kept as LPT1-1.pdf\n");
    EXPECT_EQ(dir.Read("NEXTLABEL.DTA"), "4 Avery L7160\n");
}

// A qsladif that the shell started with SIGINT ignored (in the background
// of a script) keeps it ignored: the run goes on once the journal is free.
TEST_F(QsladifStops, AnIgnoredSigintStaysIgnored) {
    dir.Write("log.adi", LogOf(2));
    const int lock = ::open(dir.File("JOURNAL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ProgramOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "trap '' INT; exec '" QSLADIF_BINARY "' log.adi"};
    options.workDir = dir.path().string();
    options.pauseStep = std::nullopt;
    PtyProgram run(options);
    ASSERT_TRUE(run.WaitForOutput("waiting for the station's journal", kPromptly)) << run.output();
    run.Signal(SIGINT);
    run.PumpFor(200ms);
    ::close(lock);
    const std::optional<ExitStatus> status = run.WaitExit(kPromptly);
    ASSERT_TRUE(status) << run.output();
    EXPECT_TRUE(status->exited && status->code == 0) << run.output();
    EXPECT_TRUE(run.output().ends_with("qsladif: 2 labels printed, kept as LPT1-1.pdf\r\n")) << run.output();
}

// A printer that takes no more (a named pipe whose reader stopped reading):
// the stop cuts the run short; its contacts are not recorded and stand in
// no job, and its labels stay used, since some may have printed.
TEST_F(QsladifStops, AStopWhileThePrinterWaitsLeavesTheContactsUnrecorded) {
    dir.Write("log.adi", LogOf(400));
    dir.Remove("qslprint.conf");  // the strip: bytes as they come, a few hundred a label
    dir.Remove("LPT1");
    ASSERT_EQ(::mkfifo(dir.File("LPT1").c_str(), 0600), 0);
    for (const Stop& stop : kStops) {
        SCOPED_TRACE(stop.name);
        const int reader = ::open(dir.File("LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const std::unique_ptr<PtyProgram> run = StartQsladif({"log.adi"});
        // The pipe is full: the run waits for the printer.
        int queued = 0;
        ASSERT_TRUE(
            run->WaitUntil([&] { return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 65536; }, kPromptly))
            << run->output();
        Send(*run, stop);
        ExpectStopped(*run, stop,
                      std::string("qsladif: stopped by ") + (stop.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                          ": 400 labels cut short on LPT1, not recorded as printed (some may have printed)");
        ::close(reader);
        EXPECT_FALSE(dir.Exists("PRINTED.ADI"));
        EXPECT_EQ(Jobs(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace qsl::e2e
