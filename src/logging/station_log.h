#pragma once
// The station's own ADIF files, beside INFO.DTA: PENDING.ADI holds every
// confirmed contact whose label has not been printed yet, PRINTED.ADI every
// label printed. Both survive a crash at any moment: PENDING.ADI is replaced
// whole through a temporary file, PRINTED.ADI is appended to and flushed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "core/contact_batch.h"
#include "core/safe_file.h"
#include "core/station_path.h"
#include "core/station_profile.h"

namespace qsl {

inline constexpr std::string_view kPendingFile = "PENDING.ADI";
inline constexpr std::string_view kPrintedFile = "PRINTED.ADI";
// The file whose lock a program holds while it changes the two above.
inline constexpr std::string_view kJournalLockFile = "JOURNAL.LCK";

// Today's date in UTC.
adif::Date TodayUtc();

// The bytes of a file. A read error is a Failure with the disk's message;
// with `missing` given, a file that is not there is empty and sets it.
std::string ReadWholeFile(const std::string& path, bool* missing = nullptr);

// Reads one of the station's files; a file that is not there has no
// records. A read error is a Failure with the disk's message.
adif::File ReadStationFile(const std::string& path, std::string* bytes = nullptr);

// Replaces PENDING.ADI with `records`.
void WritePending(const std::string& path, const std::vector<adif::Record>& records, FileOutput& output);

// Appends `records` to PRINTED.ADI, each with QSL_SENT Y and QSLSDATE
// `printedOn`, and flushes them to disk.
void AppendPrinted(const std::string& path, const std::vector<adif::Record>& records, const adif::Date& printedOn,
                   FileOutput& output);

// `pending` less one record for each of `printed` (compared without their
// QSL_SENT and QSLSDATE).
std::vector<adif::Record> WithoutPrinted(std::vector<adif::Record> pending, const std::vector<adif::Record>& printed);

// qslprint's side of the two files. Every call that writes throws Failure
// when the disk refuses; what is in memory stays, and the next call writes
// it again.
class StationLog {
public:
    explicit StationLog(std::string directory = ".", FileOutput* output = nullptr,
                        std::function<adif::Date()> today = TodayUtc);

    // A new batch starts: the contacts of the last one that never printed
    // stay pending, but the next print run is this batch's alone.
    void StartBatch() { batch_.clear(); }
    // A contact was confirmed: PENDING.ADI is written again with it.
    void Confirmed(const ContactRecord& contact, const StationProfile& profile);
    // The label run of this batch went through: its contacts go to
    // PRINTED.ADI and leave PENDING.ADI.
    void Printed();

    const std::vector<adif::Record>& pending() const { return pending_; }

private:
    // Reads PENDING.ADI the first time, so that contacts of earlier runs are
    // kept when it is written again. A file with a broken record is copied
    // aside first (to PENDING.ADI.broken), since the rewrite keeps only the
    // whole ones.
    void LoadOnce();
    void WritePendingNow();

    std::string directory_;
    FileOutput defaultOutput_;
    FileOutput& output_;
    std::function<adif::Date()> today_;
    bool loaded_ = false;
    std::vector<adif::Record> pending_;  // earlier contacts first, then this batch's
    std::vector<adif::Record> batch_;    // the confirmed contacts of this batch
};

}  // namespace qsl
