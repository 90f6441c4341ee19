#pragma once
// A station directory for the ADIF tests: the fixture of the whole program,
// with qsladif run in it and the station's ADIF files read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "e2e/station_fixture.h"

namespace qsl::e2e {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

class AdifStation : public StationFixture {
protected:
    // Runs `command` through the shell in the station directory, with
    // QSLADIF and QSLPREVIEW naming the binaries.
    ToolRun Shell(const std::string& command) const {
        const std::string line = "cd '" + dir.path().string() + "' && QSLADIF='" QSLADIF_BINARY "' QSLPREVIEW='" +
                                 std::string(QSLPREVIEW_BINARY) + "' sh -c '" + command +
                                 "' >.tool-out 2>.tool-err </dev/null";
        ToolRun run;
        const int status = std::system(line.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = dir.Read(".tool-out");
        run.err = dir.Read(".tool-err");
        dir.Remove(".tool-out");
        dir.Remove(".tool-err");
        return run;
    }
    // qsladif with `arguments` (shell words, no single quotes).
    ToolRun Qsladif(const std::string& arguments) const { return Shell("\"$QSLADIF\" " + arguments); }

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
