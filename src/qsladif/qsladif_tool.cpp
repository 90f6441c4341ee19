// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/qsladif_tool.h"

#include "cli/standard_options.h"
#include "files/failure.h"
#include "journal/station_journal.h"
#include "qsladif/card_routes.h"
#include "qsladif/list_rows.h"
#include "qsladif/log_marks.h"
#include "qsladif/logger_sources.h"
#include "qsladif/options.h"
#include "qsladif/print_run.h"
#include "qsladif/sent_since.h"
#include "sheets/station_pages.h"

namespace qsl::qsladif {

namespace {

// The command line, read and checked: UsageError for a wrong one, or an
// output that would overwrite an input.
Options ReadCommandLine(const std::vector<std::string>& args, std::ostream& err) {
    Options options = ParseOptions(args, TodayUtc().year);
    RefuseOverwrite(options);
    ReadCallList(options, err);
    return options;
}

// The first command that is set wins, in the order tested here, and a run that sets none of them
// prints. Help, version and the country file are answered before the station's pages are made, so
// they do without them.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Options options = ReadCommandLine(args, err);
    if (options.help || options.version)
        return AnswerStandardOption(options.help ? StandardOption::Help : StandardOption::Version, kUsage, "qsladif",
                                    out, err);
    if (options.showCountryFile) return ShowCountryFile(options, out, err);
    sheets::StationPages pages(options.station);
    if (options.listStocks) {
        out << pages.library().ListStocks(pages.templates());
        return EndStandardOutput(out, err, "qsladif");
    }
    if (options.list) {
        const std::optional<countries::StationCountries> countries = ShownCountries(options, err);
        LoggerSources logs(options, false);
        // Contacts kept beside the journal go in before IndexPrinted reads it, or the list would
        // miss them. With `false`, a journal that cannot be had does not end the list.
        TakeInWaiting(options, false, err);
        // The pointer is null when ShownCountries gives nothing; otherwise it points into
        // `countries`, which outlives the call.
        const int status = ListLogs(options, logs, StationJournal(options, err).IndexPrinted(),
                                    countries ? &countries->countries : nullptr, out, err);
        TellUnsettledJobs(options, err);
        return status;
    }
    if (options.unmarkRun) {
        LoggerSources logs(options, true);
        return LogMarks(options.station, logs, err).Unmark(*options.unmarkRun);
    }
    if (options.settleJob) return SettleJob(options, err);
    if (options.sentSince) return WriteSentSince(options, out, err);
    return PrintSelected(options, pages, out, err);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return RunAtFrontDoor("qsladif", err, [&] {
            try {
                return RunCommand(args, out, err);
            } catch (const JournalFailure& failure) {
                // Turned into a Failure inside RunAtFrontDoor, so that the journal's file and text
                // reach it in that form; a ProgramStop is caught outside it.
                throw Failure(JournalText(failure));
            }
        });
    } catch (const ProgramStop& stop) {
        // The lines are written as they stand. A stop straight from RunStops::StopIfAsked carries
        // none, and then only its status tells of it.
        for (const std::string& line : stop.lines) err << line;
        return stop.status;
    }
}

}  // namespace qsl::qsladif
