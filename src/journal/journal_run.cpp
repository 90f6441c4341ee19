// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_run.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qsl {

namespace {

// What the records of a run take in PRINTED.ADI, with room for the closing
// of another program's half record before them.
std::size_t PrintedSize(const std::vector<adif::Record>& records) {
    std::size_t size = 512;
    for (adif::Record record : records) {
        record.Erase(kJobField);
        record.Erase(kJobOnlyField);
        record.Erase(kJobLabelsField);
        record.Erase(kJobUnknownField);
        record.Set("QSL_SENT", "Y");
        record.Set("QSLSDATE", "20000101", "D");
        size += adif::FormatRecord(record).size();
    }
    return size;
}

// The contact id of a record, if it has one.
std::optional<std::string> IdOf(const adif::Record& record) {
    const std::optional<std::string_view> id = record.Find(kContactIdField);
    // An empty id counts as none, or all records with an empty one would pass for the same
    // contact.
    if (!id || id->empty()) return std::nullopt;
    return std::string(*id);
}

}  // namespace

template <typename AnyRecord>
LogChoice::Verdict LogChoice::LookAt(const AnyRecord& record) {
    // Each record is held against the records taken and the printed ones
    // themselves: one left out is no link to the next.
    const ContactKey key = KeyOf(record);
    if (seen_.Find(key)) return Verdict::Twice;
    const bool printed = printed_ != nullptr && printed_->Printed(record).has_value();
    if (printed && !reprint_) return Verdict::PrintedAlready;
    seen_.Add(key, 0);
    return printed ? Verdict::Reprint : Verdict::Take;
}

LogChoice::Verdict LogChoice::Look(const adif::Record& record) { return LookAt(record); }
LogChoice::Verdict LogChoice::Look(const adif::RecordView& record) { return LookAt(record); }

JournalRun::JournalRun(Journal& journal, std::vector<Contact> contacts, Rules rules,
                       const std::function<void(Journal::Session&)>& first, Journal::Session* held)
    : journal_(&journal), runTag_(RunTag()), tag_(runTag_), sentVia_(rules.sentVia) {
    std::optional<Journal::Session> session;
    Journal::Session* locked = held;
    bool chosen = false;
    bool claimed = false;
    bool took = false, refused = false;  // what the run takes with its contacts: asked for, refused
    // What the run takes with its contacts, under the lock of the claim.
    const auto alsoTake = [&] {
        took = true;
        if (records_.empty() || !rules.alsoTake) return;
        try {
            jobLabels_ = rules.alsoTake(records_);
        } catch (const Failure&) {
            refused = true;
            throw;
        }
    };
    try {
        // Earlier print jobs are asked about before the lock of the claim
        // is taken: no program waits on the printer's side while it holds
        // the lock. What fails there but the lock waits for the claim. A
        // run under a lock the program holds already asks nothing: it
        // cannot let the lock go.
        JobFates fates;
        if (locked == nullptr) {
            try {
                fates = journal.AskOpenJobs();
            } catch (const JournalBusy&) {
                throw;
            } catch (const Failure&) {}
            locked = &session.emplace(journal.Lock());
        }
        if (first) first(*locked);
        const bool settled = locked->SettleJobs(fates);
        unsettled_ = locked->UnsettledJobs();
        Choose(*locked, contacts, rules);
        chosen = true;
        if (settled || !records_.empty()) locked->SavePending();
        claimed = true;
        locked->NoteOpenJobs();
        // The claim is on disk: the records as read become the run's.
        TakeChosen(*locked, Taking::Moved);
        if (!records_.empty()) reservation_ = locked->ReservePrinted(PrintedSize(records_));
        done_ = records_.empty();
        alsoTake();
    } catch (const Failure& failure) {
        // A claim that failed on its way has its records as read, which
        // the session still needs.
        if (chosen && !inPendingAt_.empty()) TakeChosen(*locked, Taking::Copied);
        if (refused) {
            NotPrinted({}, locked);
            throw;
        }
        // Another program holds the lock: whatever it does, this run could
        // print the same labels again.
        const bool busy = locked == nullptr && dynamic_cast<const JournalBusy*>(&failure) != nullptr;
        if (!rules.printAnyway || busy) {
            if (claimed) NotPrinted({}, locked);
            throw;
        }
        if (!chosen) {
            // Nothing is known of PENDING.ADI: every contact of the
            // program's own prints.
            records_.clear();
            chosen_.clear();
            inPending_.clear();
            inPendingAt_.clear();
            reprinted_.clear();
            ids_.clear();
            for (std::size_t i = 0; i < contacts.size(); ++i) {
                if (contacts[i].from == From::Log) continue;
                if (const std::optional<std::string> id = IdOf(contacts[i].record)) ids_.insert(*id);
                records_.push_back(contacts[i].record);
                SendBy(records_.back());
                chosen_.push_back(i);
                inPending_.push_back(contacts[i].from == From::Pending);
                reprinted_.push_back(false);
            }
        }
        done_ = records_.empty();
        if (!took) {
            // Under the lock if there is one; a refusal lets go of a claim written.
            try {
                alsoTake();
            } catch (const Failure&) {
                if (claimed) NotPrinted({}, locked);
                throw;
            }
        }
        if (!claimed) {
            // The lock stays until the labels are recorded: the contacts
            // stand unclaimed in PENDING.ADI meanwhile.
            unclaimed_ = failure.what();
            if (!done_) session_ = std::move(session);
        } else {
            unrecordable_ = failure.what();
        }
    }
}

void JournalRun::Choose(Journal::Session& session, const std::vector<Contact>& contacts, const Rules& rules) {
    PrintedIndex own;
    PrintedIndex& printed = rules.printedAhead != nullptr ? *rules.printedAhead : own;
    if (rules.checkPrinted) session.CatchUpPrinted(printed);
    LogChoice choice(rules.checkPrinted ? &printed : nullptr, rules.reprint);
    std::vector<adif::Record>& pending = session.pending();
    ContactKeys pendingKeys;
    std::unordered_map<std::string, std::size_t> pendingIds;
    for (std::size_t j = 0; j < pending.size(); ++j) {
        pendingKeys.Add(KeyOf(pending[j]), j);
        if (const auto id = IdOf(pending[j])) pendingIds.emplace(*id, j);
    }

    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const Contact& contact = contacts[i];
        const std::optional<std::string> id = IdOf(contact.record);
        bool reprinted = false;  // printed again: it has its record in PRINTED.ADI
        if (contact.from == From::Log) {
            const LogChoice::Verdict verdict = choice.Look(contact.record);
            if (verdict == LogChoice::Verdict::Twice) {
                ++leftOut_.twice;
                continue;
            }
            if (verdict == LogChoice::Verdict::PrintedAlready) {
                ++leftOut_.printedAlready;
                continue;
            }
            reprinted = verdict == LogChoice::Verdict::Reprint;
        }
        const ContactKey key = contact.from == From::Log ? KeyOf(contact.record) : ContactKey{};
        std::size_t found = pending.size();
        if (id) {
            if (const auto at = pendingIds.find(*id); at != pendingIds.end()) found = at->second;
        }
        if (found == pending.size() && contact.from == From::Log) found = pendingKeys.Find(key).value_or(found);
        if (found < pending.size()) {
            adif::Record& record = pending[found];
            const std::string job = record.Get(kJobField);
            if (!job.empty()) {
                ++(job == runTag_                 ? leftOut_.twice
                   : record.Has(kJobUnknownField) ? leftOut_.unsettled
                                                  : leftOut_.inAnotherJob);
                continue;
            }
            if (!IdOf(record)) record.Set(kContactIdField, NewContactId());
            record.Set(kJobField, runTag_);
            ids_.insert(*IdOf(record));
            // Taken once the claim is saved (TakeChosen): meanwhile the
            // file's text and the records as read are all there is.
            records_.emplace_back();
            inPendingAt_.push_back(found);
            inPending_.push_back(true);
            reprinted_.push_back(reprinted);
        } else {
            if (contact.from == From::Pending) {
                ++leftOut_.gone;
                continue;
            }
            adif::Record record = contact.record;
            if (!id) record.Set(kContactIdField, NewContactId());
            record.Erase(kJobOnlyField);
            record.Set(kJobField, runTag_);
            if (contact.from == From::Log) record.Set(kJobOnlyField, "Y");
            ids_.insert(*IdOf(record));
            pendingIds.emplace(*IdOf(record), pending.size());
            pendingKeys.Add(KeyOf(record), pending.size());
            pending.push_back(record);
            records_.push_back(std::move(record));
            SendBy(records_.back());
            inPendingAt_.push_back(kNotRead);
            inPending_.push_back(false);
            reprinted_.push_back(reprinted);
        }
        chosen_.push_back(i);
    }
}

void JournalRun::TakeChosen(Journal::Session& session, Taking taking) {
    std::vector<adif::Record>& pending = session.pending();
    for (std::size_t i = 0; i < inPendingAt_.size(); ++i) {
        if (inPendingAt_[i] == kNotRead) continue;
        adif::Record& record = pending[inPendingAt_[i]];
        records_[i] = taking == Taking::Moved ? std::move(record) : record;
        SendBy(records_[i]);
    }
    inPendingAt_.clear();
    if (taking == Taking::Moved) session.ForgetPending();
}

// True for an unfinished run whose claim could not be saved at the start and which prints contacts
// that stood in PENDING.ADI before it.
bool JournalRun::Exposed() const {
    return !done_ && unclaimed_ && std::find(inPending_.begin(), inPending_.end(), true) != inPending_.end();
}

bool JournalRun::Ours(const adif::Record& record) const {
    const std::optional<std::string> id = IdOf(record);
    return id && ids_.contains(*id);
}

void JournalRun::SendBy(adif::Record& record) const {
    if (!sentVia_.empty()) record.Set(kSentViaField, sentVia_);
}

// Prefers the lock the run has kept, then the caller's, and otherwise takes one that lasts just
// for the operation. A failure to lock reaches the caller as an exception.
template <typename Operation>
void JournalRun::WithSession(Journal::Session* held, Operation&& operation) {
    if (session_) {
        operation(*session_);
    } else if (held != nullptr) {
        operation(*held);
    } else {
        Journal::Session session = journal_->Lock();
        operation(session);
    }
}

void JournalRun::UnderLock(const std::function<void()>& operation) {
    WithSession(nullptr, [&](Journal::Session&) { operation(); });
}

void JournalRun::ClaimUnder(Journal::Session& session, const std::string& tag) {
    std::vector<adif::Record>& pending = session.pending();
    std::set<std::string> present;
    for (adif::Record& record : pending) {
        if (!Ours(record)) continue;
        const std::string job = record.Get(kJobField);
        if (job.empty() || job == runTag_ || job == tag_) {
            // The job is settled from PENDING.ADI: its record takes the
            // route from there.
            record.Set(kJobField, tag);
            if (!jobLabels_.empty()) record.Set(kJobLabelsField, jobLabels_);
            SendBy(record);
        }
        present.insert(*IdOf(record));
    }
    // A claim that never reached the disk: the contacts the run added go
    // in now.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const std::optional<std::string> id = IdOf(records_[i]);
        if (inPending_[i] || !id || present.contains(*id)) continue;
        adif::Record record = records_[i];
        record.Set(kJobField, tag);
        if (!jobLabels_.empty()) record.Set(kJobLabelsField, jobLabels_);
        pending.push_back(std::move(record));
    }
    session.SavePending();
    session.NoteOpenJobs();
}

void JournalRun::JobStarted(const std::string& tag, Journal::Session* held) {
    if (done_ || tag.empty()) return;
    try {
        WithSession(held, [&](Journal::Session& session) { ClaimUnder(session, tag); });
    } catch (const Failure&) {
        // The claim stays the run's: it lapses when this program ends.
    }
    // Set even when the claim could not be rewritten. Records may then still bear runTag_, which
    // is why ClaimUnder and NotPrinted accept both tags.
    tag_ = tag;
}

void JournalRun::Printed(const std::string& openJob, Journal::Session* held) {
    if (done_) return;
    try {
        WithSession(held, [&](Journal::Session& session) {
            if (openJob.empty()) {
                // A printer's job that another program learnt had printed
                // while this run waited for it is recorded already: only
                // what still stands under it is recorded here.
                const bool job = tag_ != runTag_;
                std::unordered_set<std::string> underJob;
                if (job) {
                    for (const adif::Record& record : session.pending()) {
                        const std::optional<std::string> id = IdOf(record);
                        if (id && record.Get(kJobField) == tag_) underJob.insert(*id);
                    }
                }
                // A contact printed again keeps the one record it has.
                if (!job && std::find(reprinted_.begin(), reprinted_.end(), true) == reprinted_.end()) {
                    session.RecordPrinted(records_, tag_);
                    return;
                }
                std::vector<adif::Record> records;
                for (std::size_t i = 0; i < records_.size(); ++i) {
                    const std::optional<std::string> id = IdOf(records_[i]);
                    if (!reprinted_[i] && (!job || (id && underJob.contains(*id)))) records.push_back(records_[i]);
                }
                session.RecordPrinted(records, tag_);
            } else {
                ClaimUnder(session, openJob);
                tag_ = openJob;
                journal_->DropReservation(reservation_);
            }
        });
    } catch (const Failure&) {
        // Printed, not recorded: the lock is let go unless the contacts
        // stand unclaimed in PENDING.ADI, where another program would
        // print them again.
        if (!Exposed()) session_.reset();
        throw;
    }
    done_ = true;
    session_.reset();
}

// Gives the contacts back when no labels came out. A journal failure is returned as false, not
// thrown, and leaves the run open for another try; the constructor's handler relies on this to
// pass on its own failure.
bool JournalRun::NotPrinted(const std::string& mayStillPrint, Journal::Session* held) {
    if (done_) return true;
    try {
        WithSession(held, [&](Journal::Session& session) {
            journal_->DropReservation(reservation_);
            // A job that might still print keeps its contacts claimed, or another run could print
            // them as well.
            if (!mayStillPrint.empty()) {
                ClaimUnder(session, mayStillPrint);
                tag_ = mayStillPrint;
                return;
            }
            std::vector<adif::Record>& pending = session.pending();
            const std::size_t before = pending.size();
            bool changed = false;
            for (auto record = pending.begin(); record != pending.end();) {
                const std::string job = record->Get(kJobField);
                // The tag is checked as well as the id, since another job may hold the record by
                // now.
                if (!Ours(*record) || (job != runTag_ && job != tag_)) {
                    ++record;
                    continue;
                }
                changed = true;
                if (record->Has(kJobOnlyField)) {
                    // erase() returns the record after the removed one, so the iterator must not
                    // be advanced again.
                    record = pending.erase(record);
                    continue;
                }
                record->Erase(kJobField);
                ++record;
            }
            if (changed || pending.size() != before) session.SavePending();
        });
    } catch (const Failure&) {
        return false;
    }
    done_ = true;
    session_.reset();
    return true;
}

}  // namespace qsl
