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
