// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups/label_kills.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "adif/adif.h"
#include "cups/cups_server.h"
#include "journal/contact_adif.h"
#include "label_run/run_record.h"
#include "support/pdf_text.h"
#include "support/profile_line.h"
#include "support/program_station.h"
#include "support/pty/pty_program.h"
#include "support/sheet_grid.h"

namespace qsl::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pty::ExitStatus;
using pty::PtyProgram;
namespace fs = std::filesystem;

constexpr auto kJobPrinting = 300ms;  // how long the slow queue prints a job
constexpr int kSheet = 21;            // labels on a sheet of Avery L7160
constexpr const SheetGrid& kGrid = kAveryL7160;
constexpr auto kLongWait = 60s;  // a program that waits for another's lock and a printer, on a loaded machine

// The two programs under test, also half of the key under which typical_ keeps run lengths.
enum class Program { Qslprint, Qsladif };

// One run of a round: qslprint's P after its contacts, or qsladif on a log
// of its own.
struct Run {
    Program program = Program::Qsladif;
    std::vector<std::string> calls;
    int startAfterMs = 0;  // from the round's start
    int signal = 0;        // sent at killAfterMs into the run; 0: none
    int killAfterMs = 0;
    const char* moment = "";          // of the signal, within the run's usual length
    std::unique_ptr<PtyProgram> own;  // qsladif's terminal
    // Not owned: points at the shared qslprint_ after KeyContacts, or at own once Drive has
    // started a qsladif. Drive may reset qslprint_ when that program has exited, so this pointer
    // must not be followed after Drive.
    PtyProgram* program_ = nullptr;
    // Drive sets signalled when it sends the signal and takes it back when the program turns out
    // to have ended of itself, so Check and Trace read the corrected value.
    bool started = false, signalled = false, done = false;
    Clock::time_point startedAt{}, doneAt{};
    // Stays empty for a qslprint run that came back to its menu, since that program goes on
    // running into the next round.
    std::optional<ExitStatus> exit;
};

// Where a call was fed in.
struct Fed {
    int round = 0;
    int run = 0;                                 // index within the round
    // Check demands a confirmed contact in PENDING.ADI or PRINTED.ADI; a contact from a log may be
    // in neither, as its run can be killed before taking it in.
    bool confirmed = false;                      // keyed and confirmed in qslprint
    bool saidPrinted = false, saidSent = false;  // what its qsladif run said at the end
};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGKILL: return "SIGKILL";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
    }
    return "none";
}

// A label sheet as a tape: the labels of every sheet one after the other,
// numbered from 0 at label 1 of the first sheet.
long Nearest(long around, int position) {
    // The label `position` of the sheet nearest `around`.
    long offset = ((position - 1) - around % kSheet + 2L * kSheet) % kSheet;
    // Brings the offset from 0..20 to -10..10, so the nearer of two sheets wins. Around 40 and
    // position 3 give (2 - 19 + 42) % 21 = 4, hence 44, which is label 3 of the third sheet.
    // Around 0 and position 21 give 20, turned to -1: the last label of the sheet before. The
    // right sheet is found only while the true place lies within 10 labels of `around`.
    if (offset > kSheet / 2) offset -= kSheet;
    return around + offset;
}

// The start and the next label of "START NEXT STOCK\n" (APP_QSLPRINT_JOB_LABELS).
bool ParseTaken(const std::string& taken, int& start, int& next) {
    // Reads the two numbers and leaves the stock name unread, so blanks in that name do no harm.
    // False when either number is missing.
    std::istringstream in(taken);
    return static_cast<bool>(in >> start >> next);
}

// Plays rounds in one station that lives through all of them. PlayRound draws the runs,
// KeyContacts brings qslprint up to P, Drive starts, signals and awaits the runs, and Check
// compares the journal's files with the documents that came out. Calls, labels and file positions
// pile up from round to round, so a contact lost or a label used twice is noticed even when it
// belongs to an earlier round.
class Rounds {
public:
    // The seed is part of the queue's name, so runs with different seeds on one server do not read
    // each other's printed output. The server is held by reference and must outlive this object.
    Rounds(CupsServer& server, std::uint32_t seed)
        : server_(server),
          station_(kTomProfileLine),
          random_(seed),
          queue_(std::string("kills") + std::to_string(seed)) {
        server.AddSlowQueue(queue_, kJobPrinting);
        figures_.seed = seed;
        station_.dir.Write("qslprint.conf", "stock = Avery L7160\n");
    }

    LabelKillFigures Play(int rounds) {
        // A round with a fault is the last one: later rounds would build on a station already
        // wrong and report the same fault again.
        for (int round = 0; round < rounds && figures_.faults.empty(); ++round) PlayRound(round);
        if (qslprint_) qslprint_.reset();
        return figures_;
    }

private:
    // Both ends are included. The draws come from one generator in a fixed order, so adding,
    // dropping or moving a call changes what a seed plays from there on. The standard leaves the
    // distribution's algorithm to the library, so a seed can also play differently with another
    // standard library.
    int Chance(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    void Fault(int round, const std::string& what) {
        figures_.faults.push_back("round " + std::to_string(round) + " (seed " + std::to_string(figures_.seed) +
                                  "): " + what);
    }
    const StationDir& dir() const { return station_.dir; }

    void PlayRound(int round) {
        ++figures_.rounds;
        // Half of the rounds, on average, go through CUPS and four in five use the sheet stock.
        const bool cups = Chance(0, 1) == 1;
        const bool page = Chance(0, 4) != 0;
        figures_.cupsRounds += cups;
        figures_.pageRounds += page;
        // A running qslprint keeps the device it opened (a plain file it
        // appends strip bytes to): it starts again when LPT1 changes, as
        // its operator would start it.
        if (qslprint_ && cups != qslprintOnCups_) {
            qslprint_->Signal(SIGTERM);
            qslprint_->WaitExit(kLongWait);
            qslprint_.reset();
        }
        // Set whether or not qslprint is running. One started in this round opens LPT1 as it
        // stands now, and one still running opened the same kind, or it would have been ended just
        // above.
        qslprintOnCups_ = cups;
        if (cups) station_.LinkPrinter("cups:" + queue_);
        else if (fs::is_symlink(dir().path() / "LPT1")) {
            // Just a link is replaced. A plain LPT1 from an earlier file round stays with its
            // bytes, where NewDocuments can still look for strip calls.
            dir().Remove("LPT1");
            dir().Write("LPT1", "");
        }
        if (page) dir().Write("qslprint.conf", "stock = Avery L7160\n");
        else dir().Remove("qslprint.conf");
        // Taken before any run starts and before Check moves tapeNext_. It anchors the round's
        // labels on the tape, also for a document that comes out in a later round.
        roundStart_[round] = tapeNext_;

        // Which runs, of twenty rounds: qslprint and qsladif in 8, qslprint
        // alone in 3, two qsladif in 6, one in 3.
        std::vector<Run> runs;
        const int kind = Chance(0, 19);
        const int qslprints = kind < 11 ? 1 : 0;
        const int qsladifs = kind < 8 ? 1 : kind < 11 ? 0 : kind < 17 ? 2 : 1;
        for (int i = 0; i < qslprints + qsladifs; ++i) {
            Run run;
            // A qslprint run, if there is one, is always runs[0]; the call to KeyContacts below
            // relies on that.
            run.program = i < qslprints ? Program::Qslprint : Program::Qsladif;
            const int contacts = Chance(1, 4);
            for (int k = 0; k < contacts; ++k) {
                // Round 12, second run, third contact gives K12B2. The K stands only at the front,
                // a letter closes the round number and the last number has one digit, so no call
                // lies inside another. NewDocuments depends on this, as it looks for calls as
                // plain substrings of the strip bytes.
                run.calls.push_back("K" + std::to_string(round) + static_cast<char>('A' + i) + std::to_string(k));
                fed_[run.calls.back()] = {round, i};
                if (!page) stripCalls_.insert(run.calls.back());
            }
            run.startAfterMs = i == 0 ? 0 : Chance(0, 300);
            runs.push_back(std::move(run));
        }
        figures_.twoAtOnce += runs.size() == 2;
        // Five rounds in six have a victim, and never more than one; the rest show what an
        // undisturbed round leaves behind and feed typical_.
        if (Chance(0, 5) != 0) {
            Run& victim = runs[static_cast<std::size_t>(Chance(0, static_cast<int>(runs.size()) - 1))];
            constexpr int kSignals[] = {SIGKILL, SIGTERM, SIGINT};
            victim.signal = kSignals[Chance(0, 2)];
            // The moment reaches a tenth past the usual length, so the very end of a run is hit
            // too: 1500 ms gives 0 to 1650. The price is that some signals find the run already
            // over, which Drive counts as too late.
            victim.killAfterMs = Chance(0, Typical(victim.program, cups) * 11 / 10);
        }

        // Keying comes before Drive's clock starts, so the signal falls into the printing that P
        // sets off and not into the typing. A false return has already noted its fault, and the
        // round ends without Check.
        if (qslprints > 0 && !KeyContacts(round, runs[0])) return;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].program != Program::Qsladif) continue;
            std::string log;
            // The length in the CALL tag must match the call, as in <CALL:5>K12B2. The times run
            // from 1210 to at most 1213, since a run has no more than four contacts, and so keep
            // the four digits that TIME_ON:4 announces.
            for (std::size_t k = 0; k < runs[i].calls.size(); ++k)
                log += "<CALL:" + std::to_string(runs[i].calls[k].size()) + ">" + runs[i].calls[k] +
                       " <QSO_DATE:8>20261220 <TIME_ON:4>12" + std::to_string(10 + k) +
                       " <BAND:3>20m <MODE:3>FT8 <EOR>\n";
            // Drive passes the same name, built from the same index, to qsladif. A later round
            // overwrites the file.
            dir().Write("log" + std::to_string(i) + ".adi", log);
        }
        // Check must wait until the runs are over; a run still at work could change the files
        // while they are being compared.
        if (!Drive(round, runs, cups)) return;
        Check(round, runs, page);
        if (trace_) Trace(round, runs, cups, page);
    }

    // One line for the round, on standard error.
    void Trace(int round, const std::vector<Run>& runs, bool cups, bool page) const {
        std::ostringstream line;
        line << "round " << round << (cups ? " cups" : " file") << (page ? " sheet" : " strip") << ", next label "
             << nextLabel_ << " (" << tapeNext_ << " on the tape):";
        for (const Run& run : runs) {
            line << " [" << (run.program == Program::Qslprint ? "qslprint" : "qsladif") << " " << run.calls.size()
                 << " at " << run.startAfterMs << " ms";
            if (run.signal != 0)
                line << ", " << SignalName(run.signal) << " at " << run.killAfterMs << " ms"
                     << (run.signalled ? "" : " (too late)");
            if (run.exit)
                line << ", "
                     << (run.exit->exited ? "exit " + std::to_string(run.exit->code)
                                          : std::string("ended by ") + SignalName(run.exit->signal));
            if (run.own) {
                // Keeps the last line qsladif wrote: trailing line ends go first, or the text
                // after the last newline would be empty.
                std::string said = run.own->output();
                while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
                const std::size_t last = said.rfind('\n');
                line << ": " << (last == std::string::npos ? said : said.substr(last + 1));
            }
            line << "]";
        }
        std::fprintf(stderr, "%s\n", line.str().c_str());
    }

    // A run's usual length here, from the runs no signal cut short.
    int Typical(Program program, bool cups) const {
        // The mean of the uncut runs of this program on this kind of printer. Until there is one,
        // a rough guess stands in, longer for CUPS because its queue is slow.
        const auto found = typical_.find({program, cups});
        if (found == typical_.end() || found->second.second == 0) return cups ? 1500 : 400;
        return static_cast<int>(found->second.first / found->second.second);
    }

    // qslprint at a new batch, its contacts keyed and confirmed, up to P.
    bool KeyContacts(int round, Run& run) {
        // One qslprint serves many rounds. It is started here only when there is none: in the
        // first round that needs it, after a change of LPT1, or after it ended in an earlier
        // round.
        if (!qslprint_) {
            qslprint_ = std::make_unique<PtyProgram>(station_.Options());
            if (!WaitForMenu(*qslprint_, kLongWait)) {
                Fault(round, "qslprint shows no menu:\n" + pty::Dump(*qslprint_));
                return false;
            }
        }
        PtyProgram& program = *qslprint_;
        program.Send("1\r");
        if (!program.WaitForTextAt(17, 11, "Please Enter The Date", kLongWait)) {
            Fault(round, "qslprint asks no date:\n" + pty::Dump(program));
            return false;
        }
        // Date, frequency and mode are typed once and hold for all contacts of the batch. For each
        // contact only the call, the time, the report and the confirming keys follow.
        program.Send("21-XII-26\r14.205\rSSB\r");
        for (const std::string& call : run.calls) {
            if (!program.WaitForTextAt(17, 15, "Please Enter The Callsign", kLongWait)) {
                Fault(round, "qslprint asks no callsign:\n" + pty::Dump(program));
                return false;
            }
            program.Send(call + "\r");
            if (!program.WaitForTextAt(17, 12, "Enter The Time", kLongWait)) {
                Fault(round, "qslprint asks no time for " + call + ":\n" + pty::Dump(program));
                return false;
            }
            program.Send("1423\r59\rPY");
            if (!program.WaitForTextAt(17, 15, "Please Enter The Callsign", kLongWait)) {
                Fault(round, "qslprint does not confirm " + call + ":\n" + pty::Dump(program));
                return false;
            }
            // A message waits for a key before the next call can be typed, so it is dismissed here
            // and counted.
            if (program.screen().Find("press any key")) {
                ++figures_.messagesShown;
                program.Send(" ");
            }
            // Set only once the callsign prompt is back, the sign that the program has taken the
            // contact. Set any earlier, Check could call a contact lost that was never accepted.
            fed_[call].confirmed = true;
        }
        run.program_ = &program;
        return true;
    }

    // Starts the runs at their moments, signals the victim at its moment,
    // and waits until every run is over.
    bool Drive(int round, std::vector<Run>& runs, bool cups) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + 3 * kLongWait;
        // Each pass visits the runs in turn and never blocks long on one of them, so that the
        // second run starts, and the signal falls, close to the moment drawn for it.
        for (;;) {
            const Clock::time_point now = Clock::now();
            bool over = true;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                Run& run = runs[i];
                if (!run.started && now >= start + std::chrono::milliseconds(run.startAfterMs)) {
                    run.started = true;
                    run.startedAt = now;
                    if (run.program == Program::Qslprint) {
                        run.program_->Send("P\r");
                    } else {
                        pty::ProgramOptions options;
                        options.program = QSLADIF_BINARY;
                        options.arguments = {"log" + std::to_string(i) + ".adi"};
                        options.workDir = dir().path().string();
                        options.pauseStep = std::nullopt;
                        run.own = std::make_unique<PtyProgram>(options);
                        run.program_ = run.own.get();
                    }
                }
                // A run not yet started has done still false, so it keeps `over` false and the
                // loop waits for it.
                if (!run.started || run.done) {
                    over = over && run.done;
                    continue;
                }
                over = false;
                PtyProgram& program = *run.program_;
                // Looks for an exit before the signal is considered, so a program already seen to
                // be over is not signalled.
                run.exit = program.WaitExit(0ms);
                if (run.exit) {
                    run.done = true;
                    run.doneAt = Clock::now();
                    continue;
                }
                if (run.signal != 0 && !run.signalled &&
                    now >= run.startedAt + std::chrono::milliseconds(run.killAfterMs)) {
                    run.signalled = true;
                    program.Signal(run.signal);
                    // Sorts the moment into thirds of the usual length as known now. With 1500 ms,
                    // below 500 is early, below 1000 is middle and the rest is late.
                    const int typical = Typical(run.program, cups);
                    run.moment = run.killAfterMs < typical / 3       ? "early"
                                 : run.killAfterMs < typical * 2 / 3 ? "middle"
                                                                     : "late";
                }
                // This short wait also paces the loop, which would otherwise spin while the
                // programs work.
                run.exit = program.WaitExit(2ms);
                if (run.exit) {
                    run.done = true;
                    run.doneAt = Clock::now();
                    continue;
                }
                // Unlike qsladif, qslprint does not exit after printing. Its run counts as over
                // when the menu is back, once any message in the way has been answered with a key.
                if (run.program == Program::Qslprint) {
                    // The end of a Ctrl+C, and a message of the printer or
                    // the journal: a key each.
                    if (program.screen().Find("Hit any key") || program.screen().Find("press any key")) {
                        if (program.screen().Find("press any key")) ++figures_.messagesShown;
                        program.Send(" ");
                        program.PumpFor(20ms);
                    } else if (WaitForMenu(program, 0ms)) {
                        run.done = true;
                        run.doneAt = Clock::now();
                    }
                }
            }
            if (over) break;
            // The limit is three long waits, 180 s, for the whole round. The runs that hang are
            // reported with their screens, and the false return skips Check, which would compete
            // with them for the lock.
            if (Clock::now() > deadline) {
                for (const Run& run : runs)
                    if (run.started && !run.done) Fault(round, "a run does not end:\n" + pty::Dump(*run.program_));
                return false;
            }
        }
        for (Run& run : runs) {
            // A program that ended of itself was over before the signal
            // reached it (but qslprint, which ends after a Ctrl+C).
            if (run.signalled && run.exit && run.exit->exited &&
                !(run.program == Program::Qslprint && run.signal == SIGINT))
                run.signalled = false;
            const bool cutShort = run.signal != 0 && run.signalled;
            // Counts both a signal never sent, because the run ended first, and one that was sent
            // but taken back above.
            if (run.signal != 0 && !run.signalled) ++figures_.signalsTooLate;
            if (cutShort)
                ++figures_.kills[std::string(SignalName(run.signal)) + " " +
                                 (run.program == Program::Qslprint ? "qslprint" : "qsladif") + " " +
                                 (cups ? "cups" : "file") + " " + run.moment];
            // Runs cut short are left out, or the kills would pull the usual length down and later
            // signals would come ever earlier. A new entry starts at zero for both numbers, so the
            // first run needs no special case.
            if (!cutShort) {
                auto& [total, count] = typical_[{run.program, cups}];
                total += std::chrono::duration_cast<std::chrono::milliseconds>(run.doneAt - run.startedAt).count();
                ++count;
            }
            if (run.program == Program::Qslprint) {
                // Must come before the reset below, which destroys the output. A round has at most
                // one qslprint run, so qslprint_ is still set here.
                const std::string stray = pty::FindStrayControl(qslprint_->output());
                if (!stray.empty()) Fault(round, "qslprint wrote a stray control: " + stray);
                if (run.exit) qslprint_.reset();
                continue;
            }
            const std::string& output = run.own->output();
            // What qsladif said counts only with exit code 0, and it then holds for all contacts
            // of the run, as its messages speak of the run as a whole.
            const bool said = run.exit && run.exit->exited && run.exit->code == 0;
            for (const std::string& call : run.calls) {
                fed_[call].saidPrinted = said && (output.find(" printed, kept as") != std::string::npos ||
                                                  output.find("labels printed\r") != std::string::npos ||
                                                  output.find("label printed\r") != std::string::npos);
                fed_[call].saidSent = said && output.find(" sent to cups:") != std::string::npos;
            }
        }
        return true;
    }

    // The documents that reached the printer since the last look: the PDFs
    // kept beside a plain-file LPT1, the PDFs the slow queue printed; and
    // the calls that stand in strip bytes.
    std::vector<std::string> NewDocuments() {
        std::vector<std::string> documents;
        for (const auto& entry : fs::directory_iterator(dir().path())) {
            const std::string name = entry.path().filename().string();
            // The insert stands last in the condition, so only names of kept PDFs enter the set,
            // and its result is true only the first time, which hands each file out once.
            if (name.starts_with("LPT1-") && name.ends_with(".pdf") && readKept_.insert(name).second)
                documents.push_back(dir().Read(name));
        }
        const std::string out = server_.Printed(queue_);
        for (;;) {
            // cupsRead_ moves on only past a complete document. A PDF whose %%EOF has not arrived
            // yet is left alone and is found from its beginning at the next look.
            const std::size_t begin = out.find("%PDF-", cupsRead_);
            if (begin == std::string::npos) break;
            const std::size_t end = out.find("%%EOF", begin);
            if (end == std::string::npos) break;
            documents.push_back(out.substr(begin, end + 5 - begin));
            cupsRead_ = end + 5;
        }
        // The strip's bytes: on the queue since the last look, in a plain
        // LPT1 until a page run replaces it.
        const std::string_view queued = std::string_view(out).substr(std::min(stripRead_, out.size()));
        const std::string plain = fs::is_regular_file(dir().path() / "LPT1") ? dir().Read("LPT1") : "";
        // A call found moves from stripCalls_ to onStrip_ for good, so it still counts as printed
        // after a plain LPT1 has been replaced and its bytes are gone.
        for (auto call = stripCalls_.begin(); call != stripCalls_.end();) {
            if (queued.find(*call) == std::string_view::npos && plain.find(*call) == std::string::npos) {
                ++call;
                continue;
            }
            onStrip_.insert(*call);
            call = stripCalls_.erase(call);
        }
        stripRead_ = out.size() > 64 ? out.size() - 64 : 0;  // a call cut by the end is found next time
        return documents;
    }

    // Notes the labels of `document` on the tape of sheets.
    void ReadDocument(int round, const std::string& document) {
        ++figures_.documentsRead;
        PdfText text;
        try {
            text = ReadPdfText(document);
        } catch (const std::exception& error) {
            Fault(round, std::string("a document that reached the printer does not read: ") + error.what());
            return;
        }
        struct Label {
            std::string call;
            int page, position;
        };
        std::vector<Label> labels;
        for (const PdfWord& word : text.words) {
            // Only words that equal a fed call matter; whatever else is printed on a label is
            // passed over.
            if (!fed_.contains(word.text)) continue;
            const int position = kGrid.PositionOf(word);
            if (position == 0) {
                Fault(round, word.text + " printed on no label of the sheet");
                continue;
            }
            labels.push_back({word.text, word.page, position});
        }
        if (labels.empty()) return;
        const Fed& first = fed_.at(labels.front().call);
        // The lowest position on the first page is where the run began. Pages count from 0 and
        // positions from 1.
        int start = kSheet;
        for (const Label& label : labels) {
            const Fed& fed = fed_.at(label.call);
            if (fed.round != first.round || fed.run != first.run)
                Fault(round,
                      "one document holds the labels of two runs: " + labels.front().call + " and " + label.call);
            if (label.page == 0) start = std::min(start, label.position);
        }
        // Finds label 1 of the run's first sheet on the tape. With the round starting at 19 and a
        // first label at position 20, Nearest gives 19 and the sheet starts at 0; position 1 of
        // the second page is then place 21. The round that fed the contacts is the anchor, not the
        // current one, because a slow queue may deliver late.
        const long sheetStart = Nearest(roundStart_.at(first.round), start) - (start - 1);
        for (const Label& label : labels) {
            const long at = sheetStart + static_cast<long>(label.page) * kSheet + (label.position - 1);
            ++figures_.labelsPrinted;
            // Equal to 2 and not above it, so a contact counts once however often its label prints
            // again.
            if (++printedLabels_[label.call] == 2) ++figures_.printedAgain;
            // emplace keeps the first owner of a place, which the fault then names. The same call
            // printed twice on one place is a fault as well.
            const auto [used, fresh] = tape_.emplace(at, label.call);
            if (!fresh)
                Fault(round, label.call + " printed on label " + std::to_string(label.position) + " of sheet " +
                                 std::to_string(at / kSheet + 1) + ", which " + used->second + " took before");
            if (at >= tapeNext_)
                Fault(round, "NEXTLABEL.DTA stands at or before the label of " + label.call + " that printed");
        }
    }

    // Takes the lock as the next program would and checks the station.
    void Check(int round, const std::vector<Run>& runs, bool page) {
        // The printer is asked about open jobs before the lock is taken, and the answers are
        // applied under it. The session lives to the end of this method, so the files below are
        // read while it lasts.
        JournalOptions options;
        options.directory = dir().path().string();
        options.lockWait = kLongWait;
        options.askJob = AskPrinter(5s);
        options.labelsBack = LabelsBack(options.directory);
        Journal journal(options);
        const JobFates fates = journal.AskOpenJobs();
        Journal::Session session = journal.Lock();
        if (session.SettleJobs(fates)) session.SavePending();
        figures_.mended += session.mended();

        // The next free label on the tape: it moves on by a round's labels
        // at most, and back by those of a job given back.
        int next = 1;
        const std::string line = dir().Exists("NEXTLABEL.DTA") ? dir().Read("NEXTLABEL.DTA") : "";
        // A missing, empty or unreadable number leaves `next` at 1, the first label of a fresh
        // sheet.
        if (!line.empty()) std::from_chars(line.data(), line.data() + line.size(), next);
        // The file holds a position on a sheet, so the way moved is taken as the shorter one round
        // it. From 20 to 2 is -18, which becomes 3 forward over the sheet's end; from 20 to 18
        // becomes 19 and then 2 back. This holds as long as a round moves the number by at most
        // 10; it feeds at most 8 contacts.
        long moved = ((next - nextLabel_) % kSheet + kSheet) % kSheet;
        if (moved > kSheet / 2) moved -= kSheet;
        tapeNext_ += moved;
        nextLabel_ = next;

        const adif::File pending = adif::Read(dir().Exists("PENDING.ADI") ? dir().Read("PENDING.ADI") : "");
        const adif::File printed = adif::Read(dir().Exists("PRINTED.ADI") ? dir().Read("PRINTED.ADI") : "");
        if (!pending.problems.empty()) Fault(round, "PENDING.ADI: " + pending.problems.front().Text());
        if (!printed.problems.empty()) Fault(round, "PRINTED.ADI: " + printed.problems.front().Text());

        // Must follow the update of tapeNext_, against which ReadDocument holds every label it
        // places.
        for (const std::string& document : NewDocuments()) ReadDocument(round, document);

        std::map<std::string, int> inPending, inPrinted;
        std::map<std::string, std::string> jobLabels;  // by job tag
        std::map<std::string, bool> inJob;             // by call: pending under a printer's job
        for (const adif::Record& record : pending.records) {
            ++inPending[record.Get("CALL")];
            inJob[record.Get("CALL")] = record.Get(std::string(kJobField)).starts_with("cups:");
            const std::string labels = record.Get(std::string(kJobLabelsField));
            // One call is enough to find the round and run a job belongs to, so a later record of
            // the same job may overwrite the entry. The tab separates the labels from the call.
            if (!labels.empty()) jobLabels[record.Get(std::string(kJobField))] = labels + "\t" + record.Get("CALL");
        }
        for (const adif::Record& record : printed.records) ++inPrinted[record.Get("CALL")];

        // Goes through the contacts of all rounds so far, not just this one, so a later round that
        // damages an old record is noticed. A call missing from a file counts as 0 there.
        for (const auto& [call, fed] : fed_) {
            const int pendingTimes = inPending[call], printedTimes = inPrinted[call];
            if (printedTimes > 1)
                Fault(round, call + " stands " + std::to_string(printedTimes) + " times in PRINTED.ADI");
            if (pendingTimes > 1)
                Fault(round, call + " stands " + std::to_string(pendingTimes) + " times in PENDING.ADI");
            if (pendingTimes > 0 && printedTimes > 0) Fault(round, call + " is printed and pending");
            if (fed.confirmed && pendingTimes + printedTimes == 0) Fault(round, call + ", confirmed, is lost");
            if (fed.saidPrinted && printedTimes == 0) Fault(round, call + ": qsladif said it printed; not recorded");
            if (fed.saidSent && pendingTimes + printedTimes == 0) Fault(round, call + ": sent to CUPS, then lost");
            // Reads what NewDocuments and ReadDocument have gathered, so it must come after them.
            if (printedTimes > 0 && !printedLabels_.contains(call) && !onStrip_.contains(call))
                Fault(round, call + " is recorded as printed; no label of it reached the printer");
        }

        // The labels that open jobs hold lie before the next free label, on
        // labels of their own.
        long roundEnd = roundStart_.at(round);
        for (const auto& [job, labelsAndCall] : jobLabels) {
            const std::string labels = labelsAndCall.substr(0, labelsAndCall.find('\t'));
            const std::string call = labelsAndCall.substr(labelsAndCall.find('\t') + 1);
            int start = 0, after = 0;
            if (!ParseTaken(labels, start, after) || !fed_.contains(call)) {
                Fault(round, job + " holds labels that do not read: " + labels);
                continue;
            }
            const Fed& fed = fed_.at(call);
            const long from = Nearest(roundStart_.at(fed.round), start);
            // From start 20 to next 3 gives -17, hence 4 labels: 20, 21, 1 and 2. Equal numbers
            // mean that the job holds none.
            const long count = ((after - start) % kSheet + kSheet) % kSheet;
            if (from + count > tapeNext_) Fault(round, "NEXTLABEL.DTA stands before the labels of " + job);
            for (long at = from; at < from + count; ++at) {
                // A label already printed on is fine when the same run printed it: the job's
                // document may be out while its contacts are still pending.
                const auto used = tape_.find(at);
                if (used != tape_.end() &&
                    (fed_.at(used->second).round != fed.round || fed_.at(used->second).run != fed.run))
                    Fault(round, job + " holds a label that " + used->second + " printed on");
            }
            if (fed.round == round) roundEnd = std::max(roundEnd, from + count);
        }
        for (const auto& [at, call] : tape_)
            if (fed_.at(call).round == round) roundEnd = std::max(roundEnd, at + 1);

        // A round that no signal touched, all of whose contacts printed or
        // went to a job, leaves the next free label just past its labels.
        bool untouched = page;
        for (const Run& run : runs) {
            untouched = untouched && !run.signalled;
            for (const std::string& call : run.calls) untouched = untouched && (inPrinted[call] == 1 || inJob[call]);
        }
        if (untouched && tapeNext_ != roundEnd)
            Fault(round, "NEXTLABEL.DTA says " + std::to_string(next) + ", " + std::to_string(tapeNext_ - roundEnd) +
                             " labels past the round's last label");
        // After a signal, labels may be taken but never printed, so a gap is only counted and is
        // no fault.
        if (page && !untouched) {
            long unused = tapeNext_ - roundEnd;
            if (unused > 0) figures_.labelsUnused += static_cast<int>(unused);
        }

        for (const auto& entry : fs::directory_iterator(dir().path())) {
            const std::string name = entry.path().filename().string();
            const std::size_t tmp = name.find(".tmp");
            if (tmp == std::string::npos) continue;
            // Counted anew after each round, so a file that stays through several rounds counts
            // several times. The set below keeps the name before .tmp once.
            ++figures_.temporariesLeft;
            figures_.temporariesOf.insert(name.substr(0, tmp));
        }
    }

    CupsServer& server_;
    ProgramStation station_;
    std::mt19937 random_;
    std::string queue_;  // the slow queue of these rounds alone
    LabelKillFigures figures_;
    bool trace_ = std::getenv("QSL_KILL_TRACE") != nullptr;  // a line a round on standard error
    // Declared after station_, so it is destroyed first: the program goes before the directory it
    // works in.
    std::unique_ptr<PtyProgram> qslprint_;
    bool qslprintOnCups_ = false;  // LPT1 when qslprint started
    // Like tape_, never emptied: the checks need the contacts and labels of earlier rounds.
    std::map<std::string, Fed> fed_;
    std::map<std::pair<Program, bool>, std::pair<long, long>> typical_;  // total ms and runs, by program and CUPS
    std::map<int, long> roundStart_;                                     // the next free label on the tape, by round
    long tapeNext_ = 0;                                                  // NEXTLABEL.DTA on the tape
    int nextLabel_ = 1;                                                  // NEXTLABEL.DTA as last read
    std::map<long, std::string> tape_;                                   // the labels printed, by place on the tape
    std::map<std::string, int> printedLabels_;                           // labels printed, by call
    std::set<std::string> onStrip_;                                      // calls found in strip bytes
    std::set<std::string> readKept_;                                     // kept PDFs read
    std::size_t cupsRead_ = 0;                                           // how far its PDFs are read
    std::size_t stripRead_ = 0;                                          // how far its strip bytes are read
    std::set<std::string> stripCalls_;                                   // calls of strip runs not found yet
};

}  // namespace

LabelKillFigures RunLabelKills(CupsServer& server, int rounds, std::uint32_t seed) {
    // The station lives only within this call; the figures are returned as a copy.
    return Rounds(server, seed).Play(rounds);
}

std::string Describe(const LabelKillFigures& figures) {
    std::ostringstream text;
    text << "label kills, seed " << figures.seed << ": " << figures.rounds << " rounds (" << figures.pageRounds
         << " on sheets, " << figures.cupsRounds << " through CUPS, " << figures.twoAtOnce
         << " with two runs at once)\n";
    // Summed first because the total is written ahead of the single counts.
    int kills = 0;
    for (const auto& [what, count] : figures.kills) kills += count;
    text << "  signals: " << kills << " reached a run, " << figures.signalsTooLate
         << " came too late (the run was over)\n";
    for (const auto& [what, count] : figures.kills) text << "    " << what << ": " << count << "\n";
    text << "  labels: " << figures.labelsPrinted << " printed in " << figures.documentsRead << " documents, "
         << figures.labelsUnused << " left unused by runs cut short, " << figures.printedAgain
         << " contacts printed twice (cut short between the printer and the record)\n";
    text << "  mended by the next lock: " << figures.mended.appendsCut << " half appends cut back, "
         << figures.mended.appendsWhole << " whole appends noted, " << figures.mended.settlesFinished
         << " records finished, " << figures.mended.claimsReleased << " claims of killed runs released, "
         << figures.mended.temporariesRemoved << " temporary files removed\n";
    text << "  " << figures.temporariesLeft << " temporary files seen after rounds (of";
    for (const std::string& name : figures.temporariesOf) text << " " << name;
    text << "), " << figures.messagesShown << " messages qslprint showed\n";
    text << "  faults: " << figures.faults.size() << "\n";
    for (const std::string& fault : figures.faults) text << "    " << fault << "\n";
    return text.str();
}

}  // namespace qsl::test
