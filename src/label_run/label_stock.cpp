// SPDX-License-Identifier: GPL-3.0-or-later
#include "label_run/label_stock.h"

#include <optional>
#include <utility>

#include "files/file_error.h"
#include "label_run/strip_encoding.h"
#include "sheets/stock.h"

namespace qsl {

// How a run becomes the printer's document on one kind of stock.
class Encoding {
public:
    virtual ~Encoding() = default;
    virtual Document Labels(const sheets::StationSetup& setup, const LabelList& labels, int startLabel,
                            int stripColumn) const = 0;
    // The same for labels held already.
    virtual Document Labels(const sheets::StationSetup& setup, const LabelSet& labels, int startLabel,
                            int stripColumn) const {
        return Labels(setup, ListOf(labels), startLabel, stripColumn);
    }
    virtual Document AlignmentTest(const sheets::StationSetup& setup, int stripColumn) const = 0;
    virtual int LabelsPerSheet(const sheets::StationSetup& setup) const = 0;
};

namespace {

// The strip: ESC/P bytes, in code page 437.
class StripEncoding : public Encoding {
public:
    Document Labels(const sheets::StationSetup&, const LabelList& labels, int, int stripColumn) const override {
        StripColumn column{stripColumn};
        Document document;
        document.bytes = StripLabels(labels, column, &document.longer);
        document.stripColumn = column.column;
        document.labels = labels.count;
        return document;
    }
    Document Labels(const sheets::StationSetup& setup, const LabelSet& labels, int startLabel,
                    int stripColumn) const override {
        return Labels(setup, ListOf(labels), startLabel, stripColumn);
    }
    Document AlignmentTest(const sheets::StationSetup&, int stripColumn) const override {
        StripColumn column{stripColumn};
        Document document;
        document.bytes = StripAlignmentGrid(column);
        document.stripColumn = column.column;
        return document;
    }
    int LabelsPerSheet(const sheets::StationSetup&) const override { return 0; }
};

// A label's lines as a page sets them, moved into `lines`.
void PutPageLines(LabelText&& text, std::vector<sheets::PageLine>& lines) {
    lines.resize(text.lines.size());
    for (std::size_t at = 0; at < lines.size(); ++at) {
        lines[at].heading = text.lines[at].style == LineStyle::Heading;
        lines[at].text = std::move(text.lines[at].text);
    }
}

// Sheets and rolls: a PDF from the page library, fed UTF-8 (which it sets
// in Unicode's composed form, so that a combining mark draws on its letter).
class PageEncoding : public Encoding {
public:
    using Encoding::Labels;
    explicit PageEncoding(sheets::StationPages& pages) : pages_(&pages) {}

    Document Labels(const sheets::StationSetup& setup, const LabelList& labels, int startLabel,
                    int stripColumn) const override {
        Document document = PageDocument(setup, stripColumn);
        if (labels.count == 0) return document;  // no page, and no job
        // Each label is made, and becomes the page's, as the drawing comes to it.
        const sheets::LabelSource source{labels.count, [&labels](std::size_t index, sheets::PageLabel& page) {
                                             Label label = labels.make(index);
                                             PutPageLines(std::move(label.text), page.lines);
                                             page.table = std::move(label.table);
                                             PutPageLines(std::move(label.closing), page.closing);
                                         }};
        // The pages go to the spool as they are drawn; what keeps it from
        // taking them is told in place of the drawing's own failure.
        const auto unspooled = [](const FileFailure& failure) {
            return Failure(std::string("the labels' PDF could not be spooled: ") + failure.what());
        };
        std::shared_ptr<DocumentSpool> spool;
        std::optional<FileFailure> spoolFailure;
        const auto sink = [&spool, &spoolFailure](std::string_view bytes) {
            try {
                spool->Append(bytes);
                return true;
            } catch (const FileFailure& failure) {
                spoolFailure = failure;
                return false;
            }
        };
        sheets::PageReport report;
        try {
            spool = std::make_shared<DocumentSpool>();
            report = pages_->library().DrawLabels(setup.PlacementOf(startLabel), source, sink);
            spool->Finish();
        } catch (const FileFailure& failure) {
            throw unspooled(failure);
        } catch (const Failure&) {
            if (spoolFailure) throw unspooled(*spoolFailure);
            throw;
        }
        document.spool = std::move(spool);
        document.startLabel = startLabel;
        document.nextLabel = report.nextPosition;
        document.usesLabels = report.labelsUsed > 0;
        document.labels = static_cast<std::size_t>(report.labelsUsed);
        document.cut = report.cut;
        return document;
    }
    Document AlignmentTest(const sheets::StationSetup& setup, int stripColumn) const override {
        Document document = PageDocument(setup, stripColumn);
        document.bytes = pages_->library().DrawOutline(setup.Outline());
        return document;
    }
    int LabelsPerSheet(const sheets::StationSetup& setup) const override { return sheets::LabelsPerPage(setup.stock); }

private:
    // A PDF for the stock's paper, as yet without a page.
    static Document PageDocument(const sheets::StationSetup& setup, int stripColumn) {
        Document document;
        document.format = DocumentFormat::Pdf;
        document.media = sheets::MediaName(setup.stock);
        document.stripColumn = stripColumn;
        return document;
    }

    sheets::StationPages* pages_;
};

}  // namespace

LabelStock LabelStock::Prepare(sheets::StationPages& pages, std::optional<std::string_view> name,
                               std::optional<sheets::StationPages::Offsets> offsets,
                               std::optional<sheets::Layout> layout) {
    sheets::StationSetup setup = pages.Prepare(name, offsets, layout);
    // The one place that tells the strip from pages.
    if (setup.stock.kind == sheets::StockKind::Strip)
        return LabelStock(pages.directory(), std::move(setup), std::make_unique<StripEncoding>());
    return LabelStock(pages.directory(), std::move(setup), std::make_unique<PageEncoding>(pages));
}

LabelStock::LabelStock(std::string directory, sheets::StationSetup setup, std::unique_ptr<const Encoding> encoding)
    : directory_(std::move(directory)), setup_(std::move(setup)), encoding_(std::move(encoding)) {}
LabelStock::~LabelStock() = default;
LabelStock::LabelStock(LabelStock&&) noexcept = default;
LabelStock& LabelStock::operator=(LabelStock&&) noexcept = default;

Document LabelStock::Encode(const LabelList& labels, int startLabel, int stripColumn) const {
    return encoding_->Labels(setup_, labels, startLabel, stripColumn);
}

Document LabelStock::Encode(const LabelSet& labels, int startLabel, int stripColumn) const {
    return encoding_->Labels(setup_, labels, startLabel, stripColumn);
}

Document LabelStock::AlignmentTest(int stripColumn) const { return encoding_->AlignmentTest(setup_, stripColumn); }

int LabelStock::labelsPerSheet() const { return encoding_->LabelsPerSheet(setup_); }

}  // namespace qsl
