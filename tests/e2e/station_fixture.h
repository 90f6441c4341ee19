// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the whole program share: the station directory as a test
// fixture (every program started there is checked at the end for control
// bytes that would reach the terminal raw), and the steps to the menu and a
// batch.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/label_bytes.h"
#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"

namespace qsl::e2e {

using namespace std::chrono_literals;

namespace keys = pty::keys;
using pty::CursorState;
using pty::Dump;
using pty::EmulatedScreen;
using pty::ExitStatus;
using pty::FindStrayControl;
using pty::kDefaultTimeout;
using pty::ProgramOptions;
using pty::PtyProgram;
using test::kDefaultPhrases;
using test::kMenuPrompt;
using test::kPrinterSetUp;
using test::kTomProfileLine;
using test::kWorkedExampleBytes;
using test::LabelBytes;
using test::LabelContact;
using test::ProfileLine;
using test::WaitForMenu;

// The keys of one contact at the callsign prompt, up to its confirmation.
inline std::string ContactKeys(std::string_view callsign, std::string_view time, std::string_view report,
                               char card = 'P', char confirm = 'Y') {
    return std::string(callsign) + "\r" + std::string(time) + "\r" + std::string(report) + "\r" + card + confirm;
}

// The station of a test of the whole program; every program started there
// lives until the end of the test.
class StationFixture : public ::testing::Test, public test::ProgramStation {
protected:
    void TearDown() override { EndRuns(); }

    // Starts qslprint in the station directory.
    PtyProgram& Start(std::chrono::microseconds pauseStep = std::chrono::microseconds(100)) {
        return Start(Options(pauseStep));
    }
    // Starts a program as `options` say.
    PtyProgram& Start(const ProgramOptions& options) {
        runs_.push_back(std::make_unique<PtyProgram>(options));
        return *runs_.back();
    }

    // Starts qslprint with a readable profile and waits for the menu prompt.
    PtyProgram& StartAtMenu(const std::string& profile = kTomProfileLine) {
        dir.Write("INFO.DTA", profile);
        return AtMenu(Start());
    }
    // `run` once it shows the main menu; a failure of the test if it does not.
    static PtyProgram& AtMenu(PtyProgram& run) {
        if (!WaitForMenu(run)) ADD_FAILURE() << "no main menu:\n" << Dump(run);
        return run;
    }

    // Menu choice 1 and the three batch header answers, up to the first
    // callsign prompt.
    static void StartBatch(PtyProgram& run, std::string_view date, std::string_view frequency, std::string_view mode) {
        run.Send("1\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date")) << Dump(run);
        run.Send(std::string(date) + "\r" + std::string(frequency) + "\r" + std::string(mode) + "\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    }

    // Ends every program started here, each checked for control bytes in
    // its output.
    void EndRuns() {
        for (const std::unique_ptr<PtyProgram>& run : runs_) EXPECT_EQ(FindStrayControl(run->output()), "");
        runs_.clear();
    }

private:
    std::vector<std::unique_ptr<PtyProgram>> runs_;
};

}  // namespace qsl::e2e
