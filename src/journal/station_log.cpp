// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/station_log.h"

#include <algorithm>

#include "files/failure.h"
#include "journal/contact_adif.h"

namespace qsl {

namespace {

// How long a confirm tries for a lock that another program holds before it
// keeps its contact beside the journal.
constexpr std::chrono::milliseconds kConfirmLockTry{100};

JournalOptions OptionsFor(std::string directory, FileOutput* output, std::function<adif::Date()> today, AskJob ask,
                          std::function<void(const std::string&)> labelsBack) {
    JournalOptions options;
    options.directory = std::move(directory);
    options.output = output;
    options.today = std::move(today);
    options.askJob = std::move(ask);
    options.labelsBack = std::move(labelsBack);
    return options;
}

}  // namespace

StationLog::StationLog(std::string directory, FileOutput* output, std::function<adif::Date()> today, AskJob askJob,
                       std::function<void(const std::string&)> labelsBack)
    : journal_(OptionsFor(std::move(directory), output, std::move(today), std::move(askJob), std::move(labelsBack))) {}

void StationLog::StartBatch() {
    for (Keyed& keyed : batch_) {
        if (keyed.kept == Kept::Unwritten) unwritten_.push_back(std::move(keyed.record));
    }
    batch_.clear();
}

// Only a printed run that is still Exposed keeps the lock. Runs that did not print never hold it,
// and an empty owed_ lets it go.
void StationLog::LetLockGoWhenSafe() {
    if (std::none_of(owed_.begin(), owed_.end(), [](const Owed& owed) { return owed.printed && owed.run.Exposed(); }))
        held_.reset();
}

template <typename Operation>
void StationLog::WithSession(Operation&& operation, std::optional<std::chrono::milliseconds> wait) {
    if (Journal::Session* held = HeldLock()) {
        operation(*held);
    } else {
        Journal::Session session = journal_.Lock(wait);
        operation(session);
    }
    LetLockGoWhenSafe();
}

void StationLog::PayWhatIsOwed(Journal::Session& session, bool thisBatch) {
    // Works on a copy: if AppendPending throws, unwritten_ and the Kept marks are unchanged and
    // the next save tries the same contacts again. Earlier batches come first in the list.
    std::vector<adif::Record> records = unwritten_;
    if (thisBatch) {
        for (const Keyed& keyed : batch_) {
            if (keyed.kept == Kept::Unwritten) records.push_back(keyed.record);
        }
    }
    session.AppendPending(records);
    unwritten_.clear();
    if (thisBatch) {
        for (Keyed& keyed : batch_) {
            if (keyed.kept == Kept::Unwritten) keyed.kept = Kept::Written;
        }
    }
    // The ends of earlier runs: what still fails waits for the next save.
    for (auto owed = owed_.begin(); owed != owed_.end();) {
        bool paid = false;
        try {
            if (owed->printed) {
                owed->run.Printed(owed->job, &session);
                paid = true;
            } else {
                paid = owed->run.NotPrinted(owed->job, &session);
            }
        } catch (const Failure&) {}
        // A Failure leaves `paid` false, so the entry stays and the loop goes on to the next one;
        // one run that cannot be settled does not block the others.
        owed = paid ? owed_.erase(owed) : owed + 1;
    }
}

void StationLog::SaveContacts() {
    try {
        // A lock held by another program is not waited for long: the
        // contacts go beside the journal, for its next holder to take in.
        WithSession([&](Journal::Session& session) { PayWhatIsOwed(session, true); }, kConfirmLockTry);
        return;
    } catch (const JournalBusy&) {
        if (KeepWaiting()) return;
    }
    // No file beside it takes them either: the lock is waited for as long
    // as the journal's options say.
    WithSession([&](Journal::Session& session) { PayWhatIsOwed(session, true); });
}

bool StationLog::KeepWaiting() {
    std::vector<adif::Record> records = unwritten_;
    for (const Keyed& keyed : batch_) {
        if (keyed.kept == Kept::Unwritten) records.push_back(keyed.record);
    }
    try {
        journal_.KeepWaiting(records);
    } catch (const Failure&) {
        return false;
    }
    // They stand in PENDING.ADI as soon as anyone holds the lock again.
    unwritten_.clear();
    for (Keyed& keyed : batch_) {
        if (keyed.kept == Kept::Unwritten) keyed.kept = Kept::Written;
    }
    return true;
}

void StationLog::LastSave() {
    const bool owed =
        !unwritten_.empty() || !owed_.empty() ||
        std::any_of(batch_.begin(), batch_.end(), [](const Keyed& keyed) { return keyed.kept == Kept::Unwritten; });
    if (!owed) return;
    try {
        SaveContacts();
    } catch (const Failure&) {}
}

void StationLog::Confirmed(const ContactRecord& contact, const StationProfile& profile) {
    adif::Record record = ContactToRecord(contact, profile, journal_.options().today().year);
    record.Set(kContactIdField, NewContactId());
    batch_.push_back({std::move(record), Kept::Unwritten});
    SaveContacts();
    // The print jobs due to be asked about, once the lock is let go.
    if (!held_) journal_.SettleJobsDue();
}

const std::vector<adif::Record>& StationLog::BeginRun(
    int count, const std::function<std::string(const std::vector<adif::Record>&)>& alsoTake,
    const std::string& sentVia) {
    std::vector<JournalRun::Contact> contacts;
    for (int i = 0; i < count && i < static_cast<int>(batch_.size()); ++i) {
        const Keyed& keyed = batch_[static_cast<std::size_t>(i)];
        contacts.push_back(
            {keyed.record, keyed.kept == Kept::Written ? JournalRun::From::Pending : JournalRun::From::Memory});
    }
    JournalRun::Rules rules;
    rules.printAnyway = true;
    rules.alsoTake = alsoTake;
    rules.sentVia = sentVia;
    // What earlier batches and runs are owed is written first (this
    // batch's own contacts go with the run); what fails of it waits for
    // the next save. An earlier run that still holds the lock lends it.
    const auto pay = [this](Journal::Session& session) {
        try {
            PayWhatIsOwed(session, false);
        } catch (const Failure&) {}
    };
    if (Journal::Session* held = HeldLock()) {
        pay(*held);
        LetLockGoWhenSafe();
    }
    Journal::Session* held = HeldLock();
    run_.emplace(
        journal_, std::move(contacts), rules,
        held != nullptr ? std::function<void(Journal::Session&)>() : std::function<void(Journal::Session&)>(pay), held);
    unsettled_ = run_->unsettled();
    // A contact of this batch that the claim wrote is in PENDING.ADI now.
    if (!run_->unclaimed()) {
        for (std::size_t index : run_->chosen()) batch_[index].kept = Kept::Written;
    }
    return run_->records();
}

const std::vector<adif::Record>& StationLog::records() const {
    static const std::vector<adif::Record> kNone;
    return run_ ? run_->records() : kNone;
}

void StationLog::UnderLock(const std::function<void()>& operation) {
    if (run_ && run_->holdsLock()) return operation();
    WithSession([&](Journal::Session&) { operation(); });
}

void StationLog::JobStarted(const std::string& tag) {
    if (run_) run_->JobStarted(tag, HeldLock());
}

void StationLog::Printed(const std::string& openJob) {
    if (!run_) return;
    for (std::size_t index : run_->chosen()) batch_[index].kept = Kept::Printed;
    try {
        run_->Printed(openJob, HeldLock());
    } catch (const Failure& failure) {
        if (std::optional<Journal::Session> session = run_->TakeSession()) held_ = std::move(session);
        owed_.push_back({std::move(*run_), true, openJob});
        run_.reset();
        LetLockGoWhenSafe();
        throw Failure(std::string(kPrintedNotRecorded) + failure.what());
    }
    run_.reset();
}

void StationLog::NotPrinted(const std::string& mayStillPrint) {
    if (!run_) return;
    if (!run_->NotPrinted(mayStillPrint, HeldLock())) {
        (void)run_->TakeSession();  // nothing printed: nothing to keep others from
        owed_.push_back({std::move(*run_), false, mayStillPrint});
    }
    run_.reset();
}

}  // namespace qsl
