// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/next_label_command.h"

#include <charconv>
#include <string>

#include "cli/standard_options.h"
#include "files/failure.h"
#include "journal/station_journal.h"
#include "label_run/label_stock.h"
#include "label_run/run_record.h"
#include "sheets/station_pages.h"

namespace qsl {

// Checks the typed number in two stages, first as a whole positive integer, then against the
// station's label stock, and opens the journal only once both have passed. A malformed number is
// thus refused before the stock is prepared. Each refusal or caught failure goes through `say` and
// returns at once.
int SetNextLabel(std::string_view number, std::FILE* err, const char* directory) {
    const auto say = [err](const std::string& message) { std::fputs(FailureLine("qslprint", message).c_str(), err); };
    int position = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), position);
    // from_chars stops at the first character it cannot use, so "3x" yields 3 and only the `end`
    // comparison refuses it. "+3" and a value too large for int set `error`; "0" parses and fails
    // the range test.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || position < 1) {
        say("--next-label N: N is the number of a label on the sheet, 1 for its first");
        return kExitUsage;
    }
    try {
        sheets::StationPages pages(directory);
        const LabelStock stock = LabelStock::Prepare(pages);
        const sheets::Stock& kind = stock.setup().stock;
        const int labels = stock.labelsPerSheet();
        // Must precede the range check, which would otherwise reject every position against a
        // sheet of 0 labels.
        if (labels == 0) {
            say("--next-label: the station prints on the strip (qslprint.conf names no sheet)");
            return kExitFailed;
        }
        if (kind.kind == sheets::StockKind::Roll) {
            say("--next-label: " + sheets::StockName(kind) +
                " is a roll, where each label is a page of its own: there is no next label to set");
            return kExitFailed;
        }
        // The last label is allowed: with 8 labels, 8 passes and 9 is refused.
        if (position > labels) {
            say("--next-label " + std::to_string(position) + ": a sheet of " + sheets::StockName(kind) + " has " +
                std::to_string(labels) + (labels == 1 ? " label" : " labels"));
            return kExitFailed;
        }
        JournalOptions options;
        options.directory = directory;
        Journal journal(options);
        SetNextFreeLabel(journal, stock, position);
    } catch (const JournalFailure& failure) {
        say((failure.path().empty() ? "" : failure.path() + ": ") + failure.what());
        return kExitFailed;
    } catch (const Failure& failure) {
        say(failure.what());
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace qsl
