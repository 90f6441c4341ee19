// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A station directory for the ADIF tests: the fixture of the whole program,
// with qsladif run in it and the station's ADIF files read back.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "e2e/station_fixture.h"
#include "support/run_command.h"

namespace qsl::e2e {

using test::CommandResult;

class AdifStation : public StationFixture {
protected:
    // Runs `command` through the shell in the station directory, with
    // QSLADIF and QSLPREVIEW naming the binaries.
    CommandResult Shell(const std::string& command) const {
        return test::RunCommand({"/bin/sh", "-c",
                                 "QSLADIF='" QSLADIF_BINARY "' QSLPREVIEW='" QSLPREVIEW_BINARY "'; " +
                                     std::string("export QSLADIF QSLPREVIEW; ") + command},
                                dir.path().string());
    }
    // qsladif with `arguments` (shell words).
    CommandResult Qsladif(const std::string& arguments) const { return Shell("\"$QSLADIF\" " + arguments); }
    // qsladif on `arguments`, in a terminal of its own, so that it can be
    // stopped or killed at any moment.
    std::unique_ptr<PtyProgram> StartQsladif(const std::vector<std::string>& arguments) const {
        ProgramOptions options;
        options.program = QSLADIF_BINARY;
        options.arguments = arguments;
        options.workDir = dir.path().string();
        options.pauseStep = std::nullopt;
        return std::make_unique<PtyProgram>(options);
    }

    // The CALLs of a station file's records, and the file read whole.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> calls;
        for (const adif::Record& record : Records(name)) calls.push_back(record.Get("CALL"));
        return calls;
    }
    std::vector<adif::Record> Records(const std::string& name) const {
        const adif::File file = adif::Read(dir.Read(name));
        EXPECT_TRUE(file.problems.empty()) << name << ": " << file.problems.front().Text();
        return file.records;
    }
};

}  // namespace qsl::e2e
