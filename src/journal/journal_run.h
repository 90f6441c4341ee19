// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One label run in the station's journal, from the claim of its contacts
// to their record, as qslprint and qsladif both make it:
//
// 1. Under the lock: the claims of runs that no longer run lapse, print
//    jobs that ended are settled, and the contacts to print are chosen and
//    claimed (tagged with the run in PENDING.ADI), so that no other program
//    prints them meanwhile; PRINTED.ADI is checked to take the record.
// 2. Without the lock: the labels print, however long that takes.
// 3. Under the lock again: the labels that printed go to PRINTED.ADI and
//    leave PENDING.ADI; a run that did not print lets its claims go; a
//    print job the printer may still be printing keeps them under its tag.

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "adif/adif.h"
#include "journal/station_journal.h"

namespace qsl {

// The first look at each record of a log that a run is to print: a
// contact that stands in PRINTED.ADI already is left out unless printed
// again on purpose, and one that stood before in the same run is left out.
class LogChoice {
public:
    enum class Verdict { Take, Reprint, PrintedAlready, Twice };
    // `printed`: PRINTED.ADI's contacts, or null to look at nothing there.
    LogChoice(const PrintedIndex* printed, bool reprint) : printed_(printed), reprint_(reprint) {}
    Verdict Look(const adif::Record& record);
    Verdict Look(const adif::RecordView& record);

private:
    template <typename AnyRecord>
    Verdict LookAt(const AnyRecord& record);

    const PrintedIndex* printed_;
    bool reprint_;
    ContactKeys seen_;
};

// A label run's claim on its contacts, as the label run settles it once the
// printer has had its say: qsladif's JournalRun, and qslprint's run through
// its StationLog.
class RunClaim {
public:
    virtual ~RunClaim() = default;
    // The records to print, in order.
    virtual const std::vector<adif::Record>& records() const = 0;
    // The printer started a print job for the run (`tag` as the printer
    // names it): the claim is the job's from now on, so that the job is
    // asked about if this program ends before it does.
    virtual void JobStarted(const std::string& tag) = 0;
    // The labels printed: recorded in PRINTED.ADI and out of PENDING.ADI.
    // With `openJob`, the printer has the whole job but has not said that
    // it printed: the contacts stay pending under the job's tag, and are
    // recorded once the printer says so. Throws Failure when the record
    // cannot be written yet.
    virtual void Printed(const std::string& openJob) = 0;
    // The labels did not print: the claims go. With `mayStillPrint`, a job
    // the printer may yet print keeps them under its tag.
    virtual void NotPrinted(const std::string& mayStillPrint) = 0;
    // Runs `operation` with the journal's lock held, for another file that
    // the programs change under it (the next free label of the sheet): the
    // lock that the run holds already, or a new one. Throws as
    // Journal::Lock, and what `operation` throws.
    virtual void UnderLock(const std::function<void()>& operation) = 0;
};

class JournalRun : public RunClaim {
public:
    // Where a contact of the run comes from.
    enum class From {
        Pending,  // a contact of qslprint's own, written to PENDING.ADI: found there by its id
        Memory,   // a contact of qslprint's own that could not be written yet
        Log,      // a record of a log file (PENDING.ADI itself among them)
    };
    // A contact to print: the caller's record, read while the run is made
    // (the run keeps copies of those it claims).
    struct Contact {
        const adif::Record& record;
        From from = From::Log;
    };
    struct Rules {
        // Leave out what stands in PRINTED.ADI already (qsladif), unless
        // `reprint` says to print it again (it gets no second record).
        bool checkPrinted = false;
        bool reprint = false;
        // PRINTED.ADI's contacts as read before the lock was taken: only
        // what was appended since is read under it.
        PrintedIndex* printedAhead = nullptr;
        // A journal that cannot be written does not stop the labels
        // (qslprint): they print from memory, and are recorded later.
        bool printAnyway = false;
        // What the run takes with its contacts, in the same locked step,
        // once the records to print are known and claimed (the labels of
        // the sheet they print on); not called when nothing is to print. It
        // gives what the contacts keep while a printer's job holds them
        // (kJobLabelsField; empty for nothing). A Failure it throws lets
        // the claim go and goes on: nothing prints.
        std::function<std::string(const std::vector<adif::Record>& records)> alsoTake{};
        // The route the run's cards go by, as kSentViaField holds it: every
        // record the run adds to PRINTED.ADI carries it, also when a
        // printer's job settles it later. Empty: the records as they are.
        std::string sentVia{};
    };
    // The contacts left out, and why.
    struct LeftOut {
        int printedAlready = 0;  // they stand in PRINTED.ADI
        int inAnotherJob = 0;    // another program prints them, or a print job still holds them
        int gone = 0;            // no longer pending: another program printed them
        int twice = 0;           // the same contact as one before it in the run
        int unsettled = 0;       // in a print job whose fate is unknown: the operator settles it
    };

    // Takes the lock, runs `first` with it (what the caller has to write
    // anyway), and chooses and claims the contacts. Throws JournalFailure
    // when another program holds the lock past the wait, and when the
    // journal cannot be written unless the rules print anyway.
    // `held`: the lock, when the program holds it already (for an earlier
    // run); the run then claims under it and never keeps it.
    JournalRun(Journal& journal, std::vector<Contact> contacts, Rules rules,
               const std::function<void(Journal::Session&)>& first = {}, Journal::Session* held = nullptr);
    JournalRun(JournalRun&&) = default;
    JournalRun& operator=(JournalRun&&) = default;

    // What to print, in the order given: the records, and for each the
    // index of its contact among those given.
    const std::vector<adif::Record>& records() const override { return records_; }
    const std::vector<std::size_t>& chosen() const { return chosen_; }
    const LeftOut& leftOut() const { return leftOut_; }
    // The print jobs of unknown fate in the journal as the run found it:
    // their labels may have printed, and the operator is to settle them.
    const std::vector<UnsettledJob>& unsettled() const { return unsettled_; }
    // Why the claim is not on disk, when it could not be written: the run
    // then prints from memory and holds the lock while it prints.
    const std::optional<std::string>& unclaimed() const { return unclaimed_; }
    // Why PRINTED.ADI will not take the record, when the claim is on disk
    // but the check of PRINTED.ADI failed.
    const std::optional<std::string>& unrecordable() const { return unrecordable_; }

    // RunClaim's steps, each under the lock `held` when the program holds
    // it already, else under the run's own or a new one. Printed throws
    // Failure when the record cannot be written, NotPrinted gives false
    // when the journal could not be written: the run keeps its claim and
    // can try again.
    void JobStarted(const std::string& tag, Journal::Session* held);
    void Printed(const std::string& openJob, Journal::Session* held);
    bool NotPrinted(const std::string& mayStillPrint, Journal::Session* held);
    void JobStarted(const std::string& tag) override { JobStarted(tag, nullptr); }
    void Printed(const std::string& openJob) override { Printed(openJob, nullptr); }
    void NotPrinted(const std::string& mayStillPrint) override { NotPrinted(mayStillPrint, nullptr); }
    void UnderLock(const std::function<void()>& operation) override;

    // The run is over: recorded, left to its job, or let go.
    bool done() const { return done_; }
    // The lock the run holds while its claim is not on disk, and after it
    // printed when its record failed and its contacts stand unclaimed in
    // PENDING.ADI, where another program would print them again: handed
    // over to whoever keeps it from then on.
    std::optional<Journal::Session> TakeSession() { return std::exchange(session_, std::nullopt); }
    // Whether the run holds that lock now.
    bool holdsLock() const { return session_.has_value(); }
    // The run printed and is not recorded, and its contacts stand unclaimed
    // in PENDING.ADI: the lock must stay held until it is recorded.
    bool Exposed() const;

private:
    template <typename Operation>
    void WithSession(Journal::Session* held, Operation&& operation);
    void Choose(Journal::Session& session, const std::vector<Contact>& contacts, const Rules& rules);
    // Puts the run's records into PENDING.ADI under `tag`, as claims.
    void ClaimUnder(Journal::Session& session, const std::string& tag);
    // Puts the chosen records that stand in PENDING.ADI as read
    // (inPendingAt_) into records_, with the run's route: moved out of the
    // session's records, which it then lets go (Journal::Session::
    // ForgetPending), or copied where the session goes on with them.
    enum class Taking { Moved, Copied };
    void TakeChosen(Journal::Session& session, Taking taking);
    bool Ours(const adif::Record& record) const;
    // Gives `record` the run's route, if it has one (Rules::sentVia).
    void SendBy(adif::Record& record) const;

    Journal* journal_;
    std::optional<Journal::Session> session_;  // held while the claim is not on disk
    std::string runTag_;                       // the run's own tag
    std::string tag_;                          // the tag its claims stand under: the run's, or its job's
    std::string jobLabels_;                    // what its contacts keep under a printer's job (Rules::alsoTake)
    std::string sentVia_;                      // Rules::sentVia
    std::vector<adif::Record> records_;
    std::vector<std::size_t> chosen_;
    std::vector<bool> inPending_;  // the chosen record stands in PENDING.ADI (untagged, when not claimed)
    // Where in PENDING.ADI as read each chosen record stands, until
    // TakeChosen copies it (kNotRead: the run made it).
    static constexpr std::size_t kNotRead = static_cast<std::size_t>(-1);
    std::vector<std::size_t> inPendingAt_;
    std::vector<bool> reprinted_;          // it stands in PRINTED.ADI already
    std::unordered_set<std::string> ids_;  // the contact ids of the records
    LeftOut leftOut_;
    std::vector<UnsettledJob> unsettled_;
    std::optional<std::string> unclaimed_;
    std::optional<std::string> unrecordable_;
    PrintedReservation reservation_;
    bool done_ = false;
};

}  // namespace qsl
