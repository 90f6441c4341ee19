// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/sent_since.h"

#include <fcntl.h>

#include <cstdlib>

#include "adif/qso_fields.h"
#include "cli/standard_options.h"
#include "files/failure.h"
#include "files/file_io.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "journal/contact_adif.h"
#include "journal/station_journal.h"
#include "qsladif/selection.h"

namespace qsl::qsladif {

namespace {

// Turns the station's file of printed contacts into a smaller ADIF file of those whose QSLSDATE
// falls on or after the chosen day. The input is read whole and the kept records are rebuilt by
// SentRecord before the output is touched, so a failed read writes nothing. The closing count goes
// to `err`, because `out` may be carrying the ADIF bytes.
constexpr std::size_t kLargest = std::size_t{1} << 31;

// What an import needs of a contact to find it and mark its card sent.
adif::Record SentRecord(const adif::Record& printed) {
    adif::Record record;
    for (const std::string_view field : {"CALL", "QSO_DATE", "TIME_ON", "BAND", "FREQ", "MODE", "SUBMODE"})
        if (const auto value = printed.Find(field); value && !value->empty()) record.Set(field, *value);
    // A contact logged with FREQ alone gets its band from the frequency; when no band comes back,
    // the field stays absent.
    if (!record.Has("BAND")) {
        if (const std::string band = adif::FrequencyBand(printed.Value("FREQ")); !band.empty())
            record.Set("BAND", band);
    }
    record.Set("QSL_SENT", "Y");
    record.Set("QSLSDATE", printed.Value("QSLSDATE"), "D");
    record.Set("QSL_SENT_VIA", printed.Has("QSL_SENT_VIA") ? printed.Value("QSL_SENT_VIA") : "B");
    return record;
}

}  // namespace

int WriteSentSince(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string path = StationPath(options.station, kPrintedFile);
    adif::File printed;
    try {
        const OwnFile file = OpenOwnFile(path, O_RDONLY, false);
        // Without a handle `printed` stays empty, and the run goes on to write a header with no
        // records.
        if (file.handle.get() >= 0) printed = adif::Read(ReadToEnd(file.handle.get(), kLargest));
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
    adif::File sent;
    sent.headerText = "qsladif: the contacts printed since " + FormatDate(*options.sentSince, "YYYY-MM-DD") + "\n";
    sent.hasHeader = true;
    sent.headerFields = {{"ADIF_VER", "3.1.4", ""}, {"PROGRAMID", "qsladif", ""}};
    for (const adif::Record& record : printed.records) {
        const std::optional<adif::Date> day = adif::ParseAdifDate(record.Value("QSLSDATE"));
        // The chosen day itself counts. A record whose QSLSDATE does not parse as a date is passed
        // over, so SentRecord gets only records with a usable one.
        if (day && !(*day < *options.sentSince)) sent.records.push_back(SentRecord(record));
    }
    const std::string bytes = adif::Write(sent);
    if (*options.output == "-") {
        WriteStandardOutput(out, bytes);
    } else {
        try {
            PutFile(*options.output, bytes);
        } catch (const Failure& failure) {
            throw Failure(*options.output + ": " + failure.what());
        }
    }
    err << "qsladif: " << Counted(sent.records.size(), "contact", "contacts") << " printed since "
        << FormatDate(*options.sentSince, "YYYY-MM-DD") << " written\n";
    return *options.output == "-" ? EndStandardOutput(out, err, "qsladif") : kExitDone;
}

}  // namespace qsl::qsladif
