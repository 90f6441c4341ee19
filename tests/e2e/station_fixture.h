#pragma once
// A station directory for the whole program: the seven real pictures from the
// build, an INFO.DTA written by the test (or none), and LPT1 as a regular
// file that collects the printer's bytes. Every program started here is
// checked at the end for control bytes that would reach the terminal raw.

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
#include "support/station_dir.h"

namespace qsl::e2e {

inline constexpr std::string_view kMenuPrompt = "PLEASE MAKE YOUR SELECTION ";

// The defaults the first-run setup gives the seven phrases, in file order.
inline const std::vector<std::string> kDefaultPhrases = {
    "Please QSL - Thanks and 73! de ", "Thanks for the QSL!  73 de ", "Confirming our two way ", " contact on ",
    " MHz. of", " at ", " UTC.  Your signals were RST "};

// The one-line quoted form of a profile: firstName, ownCall, rigInfo and
// antennaInfo, then the default phrases.
inline std::string ProfileFile(std::string_view firstName, std::string_view ownCall, std::string_view rigInfo,
                               std::string_view antennaInfo) {
    std::string line = "\"" + std::string(firstName) + "\",\"" + std::string(ownCall) + "\",\"" +
                       std::string(rigInfo) + "\",\"" + std::string(antennaInfo) + "\"";
    for (const std::string& phrase : kDefaultPhrases) line += ",\"" + phrase + "\"";
    return line + "\r\n";
}

inline const std::string kTomProfile = ProfileFile("Tom", "Q9ABC", "100 W transceiver", "3-element beam");

// The keys of one contact at the callsign prompt, up to its confirmation.
inline std::string ContactKeys(std::string_view callsign, std::string_view time, std::string_view report,
                               char card = 'P', char confirm = 'Y') {
    return std::string(callsign) + "\r" + std::string(time) + "\r" + std::string(report) + "\r" + card + confirm;
}

// The printer set-up bytes that open every label run.
inline constexpr std::string_view kPrinterSetUp = "\x1bx1\x1b~1";

// The worked example: Q1XYZ on 14.205 MHz SSB, 03-III-89 at 1423, RST 59,
// please QSL, printed alone with the profile kTomProfile.
inline const std::string kWorkedExampleBytes =
    "\x1bx1\x1b~1\x0e* *  Q1XYZ  * *\r\n"
    "\x0f" "Confirming our two way SSB contact on 14.205 MHz. of\r\n"
    "03-III-89 at 1423 UTC.  Your signals were RST 59\r\n"
    "Rig - 100 W transceiver 3-element beam\r\n"
    "Please QSL - Thanks and 73! de Tom, Q9ABC\r\n"
    "\x12\r\n";

struct LabelContact {
    std::string callsign, date, frequency, mode, time, report, closingText;
};

// The six lines of one label for the profile kTomProfile, none of them long
// enough to be broken by the printer's width rule.
inline std::string LabelBytes(const LabelContact& c) {
    return "\x0e* *  " + c.callsign + "  * *\r\n" +
           "\x0f" + kDefaultPhrases[2] + c.mode + kDefaultPhrases[3] + c.frequency + kDefaultPhrases[4] + "\r\n" +
           c.date + kDefaultPhrases[5] + c.time + kDefaultPhrases[6] + c.report + "\r\n" +
           "Rig - 100 W transceiver 3-element beam\r\n" +
           c.closingText + "Tom, Q9ABC\r\n" +
           "\x12\r\n";
}

class StationFixture : public ::testing::Test {
protected:
    StationFixture() {
        for (const char* name : {"scr1.ovr", "scr2.ovr", "scr3.ovr", "scr4.ovr", "scr5.ovr", "SCR6.OVR", "scr7.ovr"})
            std::filesystem::copy_file(std::filesystem::path(QSL_SCREENS_DIR) / name, dir.path() / name);
        dir.Write("LPT1", "");
    }

    void TearDown() override {
        for (const std::unique_ptr<PtyProgram>& run : runs_) EXPECT_EQ(FindStrayControl(run->output()), "");
    }

    // Starts qslprint in the station directory; the program lives until the
    // end of the test.
    PtyProgram& Start(std::chrono::microseconds pauseStep = std::chrono::microseconds(100)) {
        ProgramOptions options;
        options.program = QSLPRINT_BINARY;
        options.workDir = dir.path().string();
        options.pauseStep = pauseStep;
        runs_.push_back(std::make_unique<PtyProgram>(options));
        return *runs_.back();
    }

    // Starts qslprint with a readable profile and waits for the menu prompt.
    PtyProgram& StartAtMenu(const std::string& profile = kTomProfile) {
        dir.Write("INFO.DTA", profile);
        PtyProgram& run = Start();
        if (!WaitForMenu(run)) ADD_FAILURE() << "no main menu:\n" << Dump(run);
        return run;
    }

    static bool WaitForMenu(PtyProgram& run, std::chrono::milliseconds timeout = kDefaultTimeout) {
        return run.WaitUntil(
            [&] { return run.screen().Find("MAIN MENU") && run.screen().TextAt(23, 26, kMenuPrompt); }, timeout);
    }

    // Menu choice 1 and the three batch header answers, up to the first
    // callsign prompt.
    static void StartBatch(PtyProgram& run, std::string_view date, std::string_view frequency, std::string_view mode) {
        run.Send("1\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 11, "Please Enter The Date")) << Dump(run);
        run.Send(std::string(date) + "\r" + std::string(frequency) + "\r" + std::string(mode) + "\r");
        ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    }

    // Whatever reached the printer so far.
    std::string Printed() const { return dir.Read("LPT1"); }

    // Writes `text` into a picture of the station directory, cell by cell
    // from (row, column), with `attribute`.
    void PatchPicture(const std::string& name, int row, int column, std::string_view text,
                      std::uint8_t attribute) const {
        std::string bytes = dir.Read(name);
        std::size_t at = 7 + 2 * static_cast<std::size_t>((row - 1) * 80 + (column - 1));
        if (at + 2 * text.size() > bytes.size()) throw std::out_of_range("patch past the picture");
        for (char ch : text) {
            bytes[at++] = ch;
            bytes[at++] = static_cast<char>(attribute);
        }
        dir.Write(name, bytes);
    }

    // The screen as text, for failure messages.
    static std::string Dump(const PtyProgram& run) {
        std::string text;
        for (int row = 1; row <= run.screen().rows(); ++row) text += run.screen().RowText(row) + "\n";
        return text;
    }

    test::StationDir dir;

private:
    std::vector<std::unique_ptr<PtyProgram>> runs_;
};

}  // namespace qsl::e2e
