// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qslprint's side of the station's journal (journal/station_journal.h):
// each confirmed contact is appended to PENDING.ADI before the next prompt,
// and a label run claims the batch's contacts, prints those that no other
// program printed meanwhile, and records them in PRINTED.ADI.
//
// Nothing that the operator keyed is lost to a file that cannot be
// written: a contact that could not be written stays in memory and is
// written at the next save (the next confirm or print command), and so is
// the record of labels that printed but could not be recorded.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "adif/qso_fields.h"
#include "files/safe_file.h"
#include "files/station_path.h"
#include "journal/journal_run.h"
#include "journal/station_journal.h"
#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

// The text that says labels printed but their record could not be written.
inline constexpr std::string_view kPrintedNotRecorded = "Labels printed, not yet recorded: ";

// The journal's side of qslprint's label runs: the claim of the run that
// BeginRun started.
class StationLog : public RunClaim {
public:
    // `askJob` and `labelsBack` as JournalOptions take them.
    explicit StationLog(std::string directory = ".", FileOutput* output = nullptr,
                        std::function<adif::Date()> today = TodayUtc, AskJob askJob = {},
                        std::function<void(const std::string&)> labelsBack = {});

    // A new batch starts. The contacts of the last one that could not be
    // written stay in memory until they are.
    void StartBatch();
    // A contact was confirmed: it is appended to PENDING.ADI, after any
    // earlier one that could not be written; while another program holds
    // the journal's lock, to WAITING.ADI beside it, which the next holder
    // takes into PENDING.ADI. Throws Failure when neither can be written;
    // the contact is kept for the next save.
    void Confirmed(const ContactRecord& contact, const StationProfile& profile);

    // The label run of this batch's first `count` contacts: claims them
    // and gives the records to print, in order (those that no other program
    // printed or prints), as records() does until the run is settled.
    // Throws Failure, and nothing may print, when another program holds the
    // journal past the wait; a journal that cannot be written otherwise
    // does not stop the labels.
    // `alsoTake` takes what the run takes with its contacts, under the
    // lock that claims them (JournalRun::Rules::alsoTake); `sentVia` is the
    // route their cards go by (JournalRun::Rules::sentVia).
    const std::vector<adif::Record>& BeginRun(
        int count, const std::function<std::string(const std::vector<adif::Record>&)>& alsoTake = {},
        const std::string& sentVia = {});
    const std::vector<adif::Record>& records() const override;
    // The print jobs of unknown fate that the last BeginRun found in the
    // journal (JournalRun::unsettled).
    const std::vector<UnsettledJob>& unsettled() const { return unsettled_; }
    // The printer started a job for the run.
    void JobStarted(const std::string& tag) override;
    // The run printed; `openJob`: the printer has the whole job but has not
    // said it printed. Throws Failure ("Labels printed, not yet recorded:
    // Disk full") when the record cannot be written yet.
    void Printed(const std::string& openJob) override;
    // The run failed; `mayStillPrint`: a job the printer may yet print.
    void NotPrinted(const std::string& mayStillPrint) override;

    // The program ends: what could not be written yet gets a last try. A
    // failure is let be.
    void LastSave();

    // Runs `operation` with the journal's lock held (RunClaim::UnderLock):
    // the lock that the log or its run holds already, or a new one.
    void UnderLock(const std::function<void()>& operation) override;

    Journal& journal() { return journal_; }

private:
    enum class Kept { Unwritten, Written, Printed };
    struct Keyed {
        adif::Record record;
        Kept kept = Kept::Unwritten;
    };
    // A run whose end could not be written yet: it is written at the next
    // save.
    struct Owed {
        JournalRun run;
        bool printed = false;
        std::string job;  // the job that holds it (printed: still printing; not printed: may yet print)
    };

    template <typename Operation>
    void WithSession(Operation&& operation, std::optional<std::chrono::milliseconds> wait = std::nullopt);
    // Writes the contacts not yet written (Confirmed), with what else
    // earlier saves owe when the lock is had.
    void SaveContacts();
    // Appends the contacts not yet written to WAITING.ADI; false, and
    // nothing changed, when that fails.
    bool KeepWaiting();
    // Writes what earlier saves could not: contacts (with this batch's
    // own, `thisBatch`), records of runs, the release of claims. A failure
    // to write the contacts is thrown; what else fails waits for the next
    // save.
    void PayWhatIsOwed(Journal::Session& session, bool thisBatch);
    Journal::Session* HeldLock() { return held_ ? &*held_ : nullptr; }
    // Lets the held lock go once no run that printed unrecorded contacts,
    // unclaimed in PENDING.ADI, is owed any more.
    void LetLockGoWhenSafe();

    Journal journal_;
    std::optional<Journal::Session> held_;  // the lock, kept for a run owed in the open
    std::vector<Keyed> batch_;
    std::vector<adif::Record> unwritten_;  // contacts of earlier batches not yet in PENDING.ADI
    std::optional<JournalRun> run_;
    std::vector<Owed> owed_;
    std::vector<UnsettledJob> unsettled_;
};

}  // namespace qsl
