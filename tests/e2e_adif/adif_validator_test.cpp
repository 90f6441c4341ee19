// SPDX-License-Identifier: GPL-3.0-or-later
// The files qslprint and qsladif write, read by the validating ADIF reader
// that is most used on the npm registry (tcadif, which checks every field
// against ADIF's data types and refuses the whole file for one that fails).
//
// The reader is not part of this project and is not installed with it: CI
// installs it into build/npm (npm install --prefix build/npm tcadif), and
// QSL_ADIF_VALIDATOR may name another folder that holds node_modules/tcadif.
// Without node or without it, the test says so and is skipped.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"
#include "support/run_command.h"

namespace qsl::e2e {
namespace {

using AdifValidatorTest = AdifStation;

// The folder whose node_modules holds tcadif, or nothing.
std::optional<std::filesystem::path> ValidatorFolder() {
    const char* named = std::getenv("QSL_ADIF_VALIDATOR");
    const std::filesystem::path folder = named != nullptr && *named != '\0' ? named : QSL_NPM_FOLDER;
    if (std::filesystem::exists(folder / "node_modules" / "tcadif" / "package.json")) return folder;
    return std::nullopt;
}

// Reads each file with tcadif: "ok N" (its records), or what it refused.
constexpr const char* kCheckScript = R"(
const { ADIF } = require('tcadif');
const fs = require('fs');
for (const name of process.argv.slice(2)) {
    try {
        const qsos = ADIF.parse(fs.readFileSync(name).toString()).toObject().qsos;
        console.log(name + ': ok ' + qsos.length);
    } catch (error) {
        console.log(name + ': refused: ' + error.message);
        process.exitCode = 1;
    }
}
)";

TEST_F(AdifValidatorTest, QslprintsAndQsladifsFilesAreValidAdif) {
    const test::CommandResult node = test::RunCommand({"/bin/sh", "-c", "command -v node"});
    if (node.status != 0) GTEST_SKIP() << "node is not installed, so the ADIF validator (tcadif) cannot run";
    const std::optional<std::filesystem::path> folder = ValidatorFolder();
    if (!folder)
        GTEST_SKIP() << "tcadif, the ADIF validator, is not installed in " << QSL_NPM_FOLDER
                     << " (npm install --prefix " << QSL_NPM_FOLDER
                     << " tcadif, or QSL_ADIF_VALIDATOR naming a folder with it)";

    // qslprint: a batch printed, and a batch left pending by a Ctrl+C, with
    // a callsign typed with a letter outside ASCII.
    PtyProgram& run = StartAtMenu();
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "03-III-89", "14.205", "SSB"));
    run.Send(ContactKeys("Q1AAA", "1423", "59", 'P') + ContactKeys("OE3\xc3\x84X", "1430", "57", 'T') + "P\r");
    ASSERT_TRUE(WaitForMenu(run)) << Dump(run);
    ASSERT_NO_FATAL_FAILURE(StartBatch(run, "21.12.2026", "7.074", "FT8"));
    run.Send(ContactKeys("Q2BBB", "0915", "-10", 'P') + ContactKeys("Q3CCC", "0917", "-12", 'P'));
    ASSERT_TRUE(run.WaitUntil([&] { return Calls("PENDING.ADI").size() == 2; })) << Dump(run);
    ASSERT_TRUE(run.WaitForTextAt(17, 15, "Please Enter The Callsign")) << Dump(run);
    run.Send(keys::CtrlC);
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << Dump(run);
    ASSERT_TRUE(run.PressUntilExit("z"));
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "OE3AX"}));

    // qsladif: a log's contacts printed to a file and marked.
    dir.Write("wsjtx_log.adi",
              "WSJT-X ADIF Export\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<eoh>\n"
              "<call:5>Q4DDD <gridsquare:4>JO62 <mode:3>FT8 <rst_sent:3>-10 <qso_date:8>20261220 <time_on:6>183015 "
              "<band:3>20m <freq:9>14.075123 <station_callsign:5>Q9ABC <eor>\n"
              "<call:5>Q5EEE <mode:4>MFSK <submode:3>FT4 <rst_sent:3>+02 <qso_date:8>20261220 <time_on:6>184500 "
              "<band:3>40m <freq:8>7.047500 <eor>\n");
    const CommandResult marked = Qsladif("wsjtx_log.adi -o labels.prn --mark");
    ASSERT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(Calls("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA", "OE3AX", "Q4DDD", "Q5EEE"}));

    const std::filesystem::path script = dir.path() / "check.js";
    std::ofstream(script) << kCheckScript;
    const test::CommandResult check = test::RunCommand(
        {"/bin/sh", "-c",
         "NODE_PATH='" + (*folder / "node_modules").string() + "' node check.js PENDING.ADI PRINTED.ADI"},
        dir.path().string());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "PENDING.ADI: ok 2\nPRINTED.ADI: ok 4\n") << check.err;
}

}  // namespace
}  // namespace qsl::e2e
