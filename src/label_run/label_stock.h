// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stock a run prints on, and the document a run is encoded into: the
// strip's printer bytes (ESC/P, code page 437) or a PDF of sheet or roll
// labels. The choice between the two is made here alone, once, when the
// stock is prepared; nothing above forks on strip or page.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "label_run/compose.h"
#include "printer/document_spool.h"
#include "printer/printer_device.h"
#include "sheets/station_pages.h"

namespace qsl {

// A run made whole before anything is sent, so that a bad record never
// leaves half a run on the paper.
struct Document {
    std::string bytes;
    // A page run's PDF, spooled as its pages were drawn, in place of
    // `bytes`: sent a piece at a time. Null for the strip and an outline.
    std::shared_ptr<const DocumentSpool> spool;
    DocumentFormat format = DocumentFormat::Raw;
    std::string media;  // a page document's paper, as a print job names it (sheets::MediaName); empty on the strip
    // On a sheet: the label the run starts at, the sheet's next free label
    // after the run, and whether the run used any (a run without a label
    // makes no page); 0 and false on the strip, which has no positions.
    int startLabel = 0;
    int nextLabel = 0;
    bool usesLabels = false;
    // The labels the run fills: a label a contact on the strip; on a sheet
    // as many as its tables take.
    std::size_t labels = 0;
    // On the strip: the printer's column after the run (see StripColumn).
    int stripColumn = 0;
    // On the strip: the labels (indexes into the LabelSet) that took a line
    // more than their own, a line past 80 columns, so that every label after
    // them prints lower.
    std::vector<std::size_t> longer;
    // The labels (indexes into the LabelSet) with a line cut short to fit.
    std::vector<std::size_t> cut;
};

class Encoding;

class LabelStock {
public:
    // The station's stock as its settings stand now (qslprint.conf, read
    // anew for each run), or the stock `name` for this run, at the settings'
    // offsets or `offsets`, in the settings' layout or `layout` (pages
    // alone). Throws Failure as StationPages::Prepare does. A stock on pages
    // loads the page library; the strip never does.
    static LabelStock Prepare(sheets::StationPages& pages, std::optional<std::string_view> name = std::nullopt,
                              std::optional<sheets::StationPages::Offsets> offsets = std::nullopt,
                              std::optional<sheets::Layout> layout = std::nullopt);
    ~LabelStock();
    LabelStock(LabelStock&&) noexcept;
    LabelStock& operator=(LabelStock&&) noexcept;

    // The labels as the document the printer takes, from label
    // `startLabel` of the first sheet (1 on a roll; ignored on the strip),
    // the strip's printer standing at `stripColumn`. On pages each label is
    // asked for as the page library comes to it. Throws Failure from the
    // page library.
    Document Encode(const LabelList& labels, int startLabel, int stripColumn = 0) const;
    Document Encode(const LabelSet& labels, int startLabel, int stripColumn = 0) const;
    // The alignment test: on the strip a block of "X" one label high, on
    // pages one page with every label's outline and number at the offsets.
    Document AlignmentTest(int stripColumn = 0) const;

    // Labels on one sheet: the positions a run starts from; 0 on the strip,
    // which has no next free label, no offsets and no tables.
    int labelsPerSheet() const;
    // The setup: the stock, its name for messages, the offsets, the design
    // of its labels (LabelOptions::design).
    const sheets::StationSetup& setup() const { return setup_; }
    // The station directory, where the sheet's next free label is kept.
    const std::string& directory() const { return directory_; }

private:
    LabelStock(std::string directory, sheets::StationSetup setup, std::unique_ptr<const Encoding> encoding);

    std::string directory_;
    sheets::StationSetup setup_;
    std::unique_ptr<const Encoding> encoding_;
};

}  // namespace qsl
