// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslprint/next_label_command.h"

#include <charconv>
#include <string>

#include "files/failure.h"
#include "journal/station_journal.h"
#include "label_run/label_stock.h"
#include "label_run/run_record.h"
#include "sheets/station_pages.h"

namespace qsl {

int SetNextLabel(std::string_view number, std::ostream& err, const char* directory) {
    int position = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), position);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || position < 1) {
        err << "qslprint: --next-label N: N is the number of a label on the sheet, 1 for its first\n";
        return 2;
    }
    try {
        sheets::StationPages pages(directory);
        const LabelStock stock = LabelStock::Prepare(pages);
        const int labels = stock.labelsPerSheet();
        if (labels == 0) {
            err << "qslprint: --next-label: the station prints on the strip (qslprint.conf names no sheet)\n";
            return 1;
        }
        if (position > labels) {
            err << "qslprint: --next-label " << position << ": a sheet of " << sheets::StockName(stock.setup().stock)
                << " has " << labels << (labels == 1 ? " label\n" : " labels\n");
            return 1;
        }
        JournalOptions options;
        options.directory = directory;
        Journal journal(options);
        SetNextFreeLabel(journal, stock, position);
    } catch (const JournalFailure& failure) {
        err << "qslprint: " << (failure.path().empty() ? "" : failure.path() + ": ") << failure.what() << "\n";
        return 1;
    } catch (const Failure& failure) {
        err << "qslprint: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace qsl
