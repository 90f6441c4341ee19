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

#include "e2e/harness.h"
#include "support/label_bytes.h"
#include "support/profile_line.h"
#include "support/program_station.h"

namespace qsl::e2e {

inline constexpr std::string_view kMenuPrompt = "PLEASE MAKE YOUR SELECTION ";

using test::kDefaultPhrases;
using test::kPrinterSetUp;
using test::kTomProfileLine;
using test::kWorkedExampleBytes;
using test::LabelBytes;
using test::LabelContact;
using test::ProfileLine;

// The keys of one contact at the callsign prompt, up to its confirmation.
inline std::string ContactKeys(std::string_view callsign, std::string_view time, std::string_view report,
                               char card = 'P', char confirm = 'Y') {
    return std::string(callsign) + "\r" + std::string(time) + "\r" + std::string(report) + "\r" + card + confirm;
}

// The station of a test of the whole program; every program started there
// lives until the end of the test.
class StationFixture : public ::testing::Test, public test::ProgramStation {
protected:
    void TearDown() override {
        for (const std::unique_ptr<PtyProgram>& run : runs_) EXPECT_EQ(FindStrayControl(run->output()), "");
    }

    // Starts qslprint in the station directory; the program lives until the
    // end of the test.
    PtyProgram& Start(std::chrono::microseconds pauseStep = std::chrono::microseconds(100)) {
        runs_.push_back(std::make_unique<PtyProgram>(Options(pauseStep)));
        return *runs_.back();
    }

    // Starts qslprint with a readable profile and waits for the menu prompt.
    PtyProgram& StartAtMenu(const std::string& profile = kTomProfileLine) {
        dir.Write("INFO.DTA", profile);
        PtyProgram& run = Start();
        if (!WaitForMenu(run)) ADD_FAILURE() << "no main menu:\n" << Dump(run);
        return run;
    }

    static bool WaitForMenu(PtyProgram& run, std::chrono::milliseconds timeout = kDefaultTimeout) {
        return run.WaitUntil([&] { return run.screen().Find("MAIN MENU") && run.screen().TextAt(23, 26, kMenuPrompt); },
                             timeout);
    }

    // Menu choice 1 and the three batch header answers, up to the first
    // callsign prompt.
    static void StartBatch(PtyProgram& run, std::string_view date, std::string_view frequency, std::string_view mode) {
        run.Send("1\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date")) << Dump(run);
        run.Send(std::string(date) + "\r" + std::string(frequency) + "\r" + std::string(mode) + "\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    }

    // The screen as text, for failure messages.
    static std::string Dump(const PtyProgram& run) {
        std::string text;
        for (int row = 1; row <= run.screen().rows(); ++row) text += run.screen().RowText(row) + "\n";
        return text;
    }

private:
    std::vector<std::unique_ptr<PtyProgram>> runs_;
};

}  // namespace qsl::e2e
