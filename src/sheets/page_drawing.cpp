// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/page_drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <utility>

#include "build_info.h"
#include "files/failure.h"
#include "text/decimal.h"
#include "text/utf8.h"

namespace qsl::sheets {

namespace {

// Sizes in points.
constexpr double kReferenceSize = 10;  // texts are measured at this size and scaled
constexpr double kLargestBody = 10;
constexpr double kLargestHeading = 16;
constexpr double kHeadingToBody = 2;  // the heading is this much larger than the body, as far as it fits
constexpr double kColumnGap = 0.6;    // between the columns of a table, in ems
// A hair under the computed size, so that a line scaled to fit exactly is not
// cut by the rounding of pango's units.
constexpr double kFitSlack = 0.998;
// What a table's column has to spare beyond its widest cell, in points: the
// sum of a cell's rounded glyph advances may pass its scaled width by a few
// of pango's units.
constexpr double kCellSlack = 0.05;

// The part of a line or cell that is laid out (kLongestLabelLine); `cut` is
// set when that leaves something out.
std::string_view Bounded(std::string_view text, bool& cut) {
    const std::string_view kept = utf8::Prefix(text, kLongestLabelLine);
    if (kept.size() < text.size()) cut = true;
    return kept;
}
std::string_view Bounded(std::string_view text) {
    bool cut = false;
    return Bounded(text, cut);
}

// The fonts, and the measuring and setting of one line of text.
class Typesetter {
public:
    explicit Typesetter(const std::string& family)
        : map_(pango_cairo_font_map_new()),
          context_(pango_font_map_create_context(map_)),
          layout_(pango_layout_new(context_)),
          regular_(pango_font_description_new()),
          bold_(pango_font_description_new()) {
        // One unit of the layout is one point of the page, and glyphs are
        // measured unhinted and placed unrounded, so that a width scales
        // with the size.
        pango_cairo_context_set_resolution(context_, 72);
        pango_context_set_round_glyph_positions(context_, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_changed(context_);
        pango_layout_context_changed(layout_);

        pango_font_description_set_family(regular_, family.c_str());
        pango_font_description_set_family(bold_, family.c_str());
        pango_font_description_set_weight(bold_, PANGO_WEIGHT_BOLD);
        RequireInstalled(family);
        for (int weight = 0; weight < 2; ++weight) {
            Select(weight == 1, kReferenceSize);
            pango_layout_set_text(layout_, "Xg", -1);
            PangoRectangle logical;
            pango_layout_get_extents(layout_, nullptr, &logical);
            lineFactor_[weight] = logical.height / double(PANGO_SCALE) / kReferenceSize;
        }
    }
    ~Typesetter() {
        pango_font_description_free(bold_);
        pango_font_description_free(regular_);
        g_object_unref(layout_);
        g_object_unref(context_);
        g_object_unref(map_);
    }
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // The width of `text` set at `size`, in points.
    double Width(std::string_view text, bool bold, double size) {
        Select(bold, size);
        pango_layout_set_width(layout_, -1);
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
        SetText(text);
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        return logical.width / double(PANGO_SCALE);
    }

    // The height of one line set at `size`.
    double LineHeight(bool bold, double size) const { return lineFactor_[bold ? 1 : 0] * size; }

    // Sets `text` with its top-left corner at (x, y), within `width` (cut
    // with an ellipsis when longer); true when it was cut.
    bool Draw(cairo_t* cr, std::string_view text, bool bold, double size, double x, double y, double width,
              PangoAlignment alignment) {
        Select(bold, size);
        pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout_, alignment);
        SetText(text);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout_);
        return pango_layout_is_ellipsized(layout_);
    }

private:
    // The layout's text: `text` in Unicode's composed form (NFC), so that a
    // letter and the combining mark after it are one character, drawn as
    // the font's own accented letter and read back as one.
    void SetText(std::string_view text) {
        gchar* composed = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
        if (composed == nullptr) {
            pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
            return;
        }
        pango_layout_set_text(layout_, composed, -1);
        g_free(composed);
    }

    void Select(bool bold, double size) {
        PangoFontDescription* description = bold ? bold_ : regular_;
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
        pango_layout_set_font_description(layout_, description);
    }

    // fontconfig puts another font in place of one it lacks: that is refused,
    // so that a misspelt font is told rather than printed in something else.
    void RequireInstalled(const std::string& family) {
        PangoFont* font = pango_font_map_load_font(map_, context_, regular_);
        std::string found;
        if (font != nullptr) {
            PangoFontDescription* description = pango_font_describe(font);
            if (const char* name = pango_font_description_get_family(description)) found = name;
            pango_font_description_free(description);
            g_object_unref(font);
        }
        if (g_ascii_strcasecmp(found.c_str(), family.c_str()) != 0)
            throw Failure("the font \"" + family + "\" is not installed");
    }

    PangoFontMap* map_;
    PangoContext* context_;
    PangoLayout* layout_;
    PangoFontDescription* regular_;
    PangoFontDescription* bold_;
    double lineFactor_[2] = {1.2, 1.2};
};

// How one label's content is set: the sizes, the lines that have room, and
// how many rows of its table a label holds.
struct LabelSetting {
    double headingSize = kSmallestType;
    double bodySize = kSmallestType;
    std::vector<const PageLine*> text, closing;  // the lines that fit
    std::vector<double> columns;                 // the table's column widths, at the body size (once drawn)
    double gap = 0;                              // between columns
    bool titles = true;                          // the column titles have room
    int rowsPerLabel = 0;
    bool cut = false;
    bool tableTooWide = false;  // the table does not go across even at the smallest size
};

bool IsHeading(const PageLine& line) { return line.heading; }

// The gaps between a table's columns, of which it has `columns`.
double Gaps(std::size_t columns) { return columns == 0 ? 0 : double(columns - 1); }

// The height of the lines (not the rows) of a label set so, with the column
// titles of a table.
double LinesHeight(const Typesetter& type, const LabelSetting& setting, bool table) {
    double height = 0;
    for (const std::vector<const PageLine*>* lines : {&setting.text, &setting.closing})
        for (const PageLine* line : *lines)
            height += IsHeading(*line) ? type.LineHeight(true, setting.headingSize)
                                       : type.LineHeight(false, setting.bodySize);
    if (table && setting.titles) height += type.LineHeight(true, setting.bodySize);
    return height;
}

// What decides a label's sizes, measured once at the reference size: the
// widest body line, the widest heading, and the columns of its table (each
// as wide as its widest cell or title) by their number and their widths'
// sum. A run keeps this of each label while its one size is settled, and
// nothing else: no text and no layout.
struct LabelMeasure {
    float widestBody = 0, widestHeading = 0;
    float columnsWidth = 0;
    std::uint32_t columns = 0;
};

class LabelSetter {
public:
    LabelSetter(Typesetter& type, double width, double height) : type_(type), width_(width), height_(height) {}

    LabelMeasure Measure(const PageLabel& label) {
        double widestBody = 0, widestHeading = 0;
        for (const std::vector<PageLine>* lines : {&label.lines, &label.closing})
            for (const PageLine& line : *lines) {
                double& widest = IsHeading(line) ? widestHeading : widestBody;
                widest = std::max(widest, type_.Width(Bounded(line.text), IsHeading(line), kReferenceSize));
            }
        LabelMeasure measure;
        measure.widestBody = static_cast<float>(widestBody);
        measure.widestHeading = static_cast<float>(widestHeading);
        if (!label.table.rows.empty()) {
            double sum = 0;
            const std::vector<double> columns = ColumnWidths(label.table);
            for (const double column : columns) sum += column;
            measure.columnsWidth = static_cast<float>(sum);
            measure.columns = static_cast<std::uint32_t>(columns.size());
        }
        return measure;
    }

    // The label set with its body at `largestBody` or less: the largest size
    // at which its lines and its table fit.
    LabelSetting Set(const PageLabel& label, const LabelMeasure& measure, double largestBody) const {
        LabelSetting setting;
        for (const PageLine& line : label.lines) setting.text.push_back(&line);
        for (const PageLine& line : label.closing) setting.closing.push_back(&line);
        const bool table = !label.table.rows.empty();

        // The widths decide the sizes first: what would fit across.
        const auto fitting = [&](double widthAtReference) {
            return widthAtReference > 0 ? kReferenceSize * width_ / widthAtReference * kFitSlack : kLargestHeading;
        };
        double body = std::min(largestBody, fitting(measure.widestBody));
        if (table) body = std::min(body, LargestAcross(measure));
        // A body line cut at the smallest size does not make the heading smaller.
        const double heading =
            std::min({kLargestHeading, kHeadingToBody * std::max(body, kSmallestType), fitting(measure.widestHeading)});

        // Then the height: all shrink together when the lines are too many.
        setting.headingSize = heading;
        setting.bodySize = body;
        const double needed = Height(setting, table);
        if (needed > height_) {
            setting.headingSize *= height_ / needed;
            setting.bodySize *= height_ / needed;
        }
        setting.headingSize = std::max(setting.headingSize, kSmallestType);
        setting.bodySize = std::max(setting.bodySize, kSmallestType);
        // What still has no room at the smallest size is left out, the
        // closing lines first, from the bottom up.
        while (Height(setting, table) > height_ + 1e-6) {
            std::vector<const PageLine*>& from = setting.closing.empty() ? setting.text : setting.closing;
            setting.cut = true;
            if (!from.empty()) {
                from.pop_back();
            } else if (table && setting.titles) {
                setting.titles = false;  // a row of the table, at least, always has room
            } else {
                break;
            }
        }

        if (table) {
            // Each column with a hair to spare (ColumnsOf), so that the
            // rounding of pango's units never cuts the widest cell: the
            // contacts' data is never cut. A table that does not go across
            // even at the smallest size is not set at all.
            setting.gap = kColumnGap * setting.bodySize;
            const double across = setting.gap * Gaps(measure.columns) +
                                  measure.columnsWidth * setting.bodySize / kReferenceSize +
                                  kCellSlack * double(measure.columns);
            setting.tableTooWide = across > width_;
            const double rows =
                (height_ - LinesHeight(type_, setting, true)) / type_.LineHeight(false, setting.bodySize);
            setting.rowsPerLabel = std::max(1, static_cast<int>(std::floor(rows + 1e-9)));
        }
        return setting;
    }

    // The widths of the columns of `table` set at `bodySize`, each with its
    // spare: what Set leaves to the drawing of the label.
    std::vector<double> ColumnsOf(const ContactTable& table, double bodySize) {
        std::vector<double> columns = ColumnWidths(table);
        for (double& column : columns) column = column * bodySize / kReferenceSize + kCellSlack;
        return columns;
    }

private:
    // The largest body size at which the label's columns (at the reference
    // size), their gaps and their spare go across.
    double LargestAcross(const LabelMeasure& measure) const {
        const double perPoint = kColumnGap * Gaps(measure.columns) + measure.columnsWidth / kReferenceSize;
        const double room = width_ - kCellSlack * double(measure.columns);
        return perPoint > 0 ? room / perPoint * kFitSlack : kLargestBody;
    }

    // The height with one row of the table, the least a label of it holds.
    double Height(const LabelSetting& setting, bool table) const {
        return LinesHeight(type_, setting, table) + (table ? type_.LineHeight(false, setting.bodySize) : 0);
    }

    // Each column as wide as its widest cell or title, at the reference size.
    std::vector<double> ColumnWidths(const ContactTable& table) {
        std::size_t count = table.columns.size();
        for (const std::vector<std::string>& row : table.rows) count = std::max(count, row.size());
        std::vector<double> widths(count, 0);
        for (std::size_t column = 0; column < table.columns.size(); ++column)
            widths[column] = type_.Width(Bounded(table.columns[column]), true, kReferenceSize);
        for (const std::vector<std::string>& row : table.rows)
            for (std::size_t column = 0; column < row.size(); ++column)
                widths[column] = std::max(widths[column], type_.Width(Bounded(row[column]), false, kReferenceSize));
        return widths;
    }

    Typesetter& type_;
    double width_, height_;
};

// The labels of a run as the drawing goes through them: made by the
// run's source each time they are asked for, one held at a time.
class RunLabels {
public:
    explicit RunLabels(const LabelSource& source) : source_(source) {}
    std::size_t size() const { return source_.count; }
    // Label `index`, valid until the next call.
    const PageLabel& operator[](std::size_t index) {
        source_.make(index, label_);
        return label_;
    }

private:
    const LabelSource& source_;
    PageLabel label_;
};

// The one body size of a run, as a printed sheet of cards has it: the
// largest that fits every one of its labels; and the first label whose
// table does not go across at that size, if one does not. The first pass
// over the labels measures each into `measures`.
struct RunSize {
    double body = kLargestBody;
    std::size_t tooWide = kNone;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};
RunSize RunBodySize(LabelSetter& setter, RunLabels& labels, std::vector<LabelMeasure>& measures) {
    RunSize size;
    double& body = size.body;
    // A label whose lines are too many for its height shrinks below the size
    // its widths allow: the size is settled again until every label takes it.
    for (bool settled = false; !settled;) {
        double smallest = body;
        size.tooWide = RunSize::kNone;
        for (std::size_t at = 0; at < labels.size(); ++at) {
            const PageLabel& label = labels[at];
            if (measures.size() == at) measures.push_back(setter.Measure(label));
            const LabelSetting setting = setter.Set(label, measures[at], body);
            smallest = std::min(smallest, setting.bodySize);
            if (setting.tableTooWide && size.tooWide == RunSize::kNone) size.tooWide = at;
        }
        settled = smallest >= body - 1e-9 || body <= kSmallestType;
        body = smallest;
    }
    return size;
}

// The failure of a run whose label `at` (`label`) has a table that does not
// go across even at the smallest size, naming its contact (the row with the
// most text): nothing of the run is drawn.
Failure TableTooWide(const Stock& stock, std::size_t at, const PageLabel& label) {
    const auto length = [](const std::vector<std::string>& cells) {
        std::size_t total = 0;
        for (const std::string& cell : cells) total += cell.size();
        return total;
    };
    const std::vector<std::vector<std::string>>& rows = label.table.rows;
    const std::vector<std::string>& widest = *std::max_element(
        rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return length(a) < length(b); });
    // The date and the time name the contact; a cell of any length is named
    // by its start.
    std::string when;
    for (std::size_t cell = 0; cell < std::min<std::size_t>(2, widest.size()); ++cell)
        when += (when.empty() ? "" : " ") + std::string(utf8::Prefix(widest[cell], 20));
    return Failure("the contact of " + when + " on label " + std::to_string(at + 1) +
                   " of the run does not go across a label of " + StockName(stock) + " even at " +
                   ShortDecimal(kSmallestType, 1) + " pt; nothing is printed");
}

void RoundedRectangle(cairo_t* cr, Box box, double radius) {
    radius = std::min(radius, std::min(box.width, box.height) / 2);
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, box.x + box.width - radius, box.y + radius, radius, -kQuarter, 0);
    cairo_arc(cr, box.x + box.width - radius, box.y + box.height - radius, radius, 0, kQuarter);
    cairo_arc(cr, box.x + radius, box.y + box.height - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr, box.x + radius, box.y + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

// A PDF being drawn, its bytes handed to a sink as cairo writes them.
class PdfDocument {
public:
    PdfDocument(const Stock& stock, PdfSink sink)
        : sink_(std::move(sink)),
          surface_(cairo_pdf_surface_create_for_stream(&PdfDocument::Write, this, stock.pageWidth, stock.pageHeight)),
          cr_(cairo_create(surface_)) {
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, "QSL labels");
        const std::string creator = std::string("qslprint ") + build::kVersion;
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    }
    ~PdfDocument() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    cairo_t* cr() const { return cr_; }
    void EndPage() { cairo_show_page(cr_); }
    // The sink took no more: nothing more is worth drawing.
    bool unwritten() const { return unwritten_; }

    // Writes the rest of the file, once every page has ended.
    void Finish() {
        cairo_surface_finish(surface_);
        const cairo_status_t status =
            cairo_status(cr_) != CAIRO_STATUS_SUCCESS ? cairo_status(cr_) : cairo_surface_status(surface_);
        if (unwritten_) throw Failure("the PDF could not be written");
        if (status != CAIRO_STATUS_SUCCESS)
            throw Failure(std::string("the PDF could not be drawn: ") + cairo_status_to_string(status));
    }

private:
    static cairo_status_t Write(void* document, const unsigned char* data, unsigned int length) {
        PdfDocument& self = *static_cast<PdfDocument*>(document);
        // No exception goes through cairo.
        try {
            if (!self.unwritten_ && self.sink_(std::string_view(reinterpret_cast<const char*>(data), length)))
                return CAIRO_STATUS_SUCCESS;
        } catch (...) {}
        self.unwritten_ = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }

    PdfSink sink_;
    bool unwritten_ = false;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Refuses a stock whose labels are not all on its page, apart, or offsets
// that would move their text off it: nothing of such a run is drawn.
void RequirePages(const Stock& stock, double offsetXMm, double offsetYMm) {
    if (stock.kind == StockKind::Strip) throw Failure("the strip is printed as printer bytes, not as pages");
    if (stock.pageWidth <= 0 || stock.pageHeight <= 0 || LabelsPerPage(stock) < 1)
        throw Failure(StockName(stock) + " has no labels on its page");
    if (const std::string problem = PlacementProblem(stock); !problem.empty())
        throw Failure(StockName(stock) + ": " + problem);
    if (const std::string problem = OffsetProblem(stock, offsetXMm, offsetYMm); !problem.empty())
        throw Failure(problem);
}

// The label at `position` of the stock, moved by the offsets.
Box PlacedLabel(const Stock& stock, int position, double offsetXMm, double offsetYMm) {
    Box box = LabelBox(stock, position);
    box.x += Mm(offsetXMm);
    box.y += Mm(offsetYMm);
    return box;
}

// Sets one label's lines and `rows` of its table in `box`; true when a line
// or cell was cut short.
bool DrawLabel(cairo_t* cr, Typesetter& type, const LabelSetting& setting, const ContactTable& table,
               std::size_t firstRow, std::size_t rows, Box inner, bool turned) {
    // Turned text runs up the page: the label is set as if it lay along the
    // page, then turned a quarter counterclockwise into its place.
    cairo_save(cr);
    if (turned) {
        cairo_translate(cr, inner.x, inner.y + inner.height);
        cairo_rotate(cr, -std::numbers::pi / 2);
        inner = {0, 0, inner.height, inner.width};
    }
    struct Restore {
        cairo_t* cr;
        ~Restore() { cairo_restore(cr); }
    } restore{cr};
    bool cut = false;
    const bool hasTable = !table.rows.empty();
    const double rowHeight = type.LineHeight(false, setting.bodySize);
    const double used = LinesHeight(type, setting, hasTable) + rowHeight * double(rows);
    double y = inner.y + std::max(0.0, (inner.height - used) / 2);

    const auto line = [&](const PageLine* text) {
        const bool heading = IsHeading(*text);
        const double size = heading ? setting.headingSize : setting.bodySize;
        cut |= type.Draw(cr, Bounded(text->text, cut), heading, size, inner.x, y, inner.width,
                         heading ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        y += type.LineHeight(heading, size);
    };
    const auto row = [&](const std::vector<std::string>& cells, bool titles) {
        double x = inner.x;
        for (std::size_t column = 0; column < setting.columns.size(); ++column) {
            if (column < cells.size())
                cut |= type.Draw(cr, Bounded(cells[column], cut), titles, setting.bodySize, x, y,
                                 setting.columns[column], PANGO_ALIGN_LEFT);
            x += setting.columns[column] + setting.gap;
        }
        y += type.LineHeight(titles, setting.bodySize);
    };

    for (const PageLine* text : setting.text) line(text);
    if (hasTable) {
        if (setting.titles) row(table.columns, true);
        for (std::size_t at = firstRow; at < firstRow + rows; ++at) row(table.rows[at], false);
    }
    for (const PageLine* text : setting.closing) line(text);
    return cut;
}

}  // namespace

void RequireInstalledFont(const std::string& family) { const Typesetter type(family); }

PageReport DrawLabelPages(const PagePlacement& placement, const LabelSource& source, const PdfSink& sink) {
    const Stock& stock = placement.stock;
    RequirePages(stock, placement.offsetXMm, placement.offsetYMm);
    const int perPage = LabelsPerPage(stock);
    if (placement.startPosition < 1 || placement.startPosition > perPage)
        throw Failure("label " + std::to_string(placement.startPosition) + " is not on a page of " + StockName(stock) +
                      " (1 to " + std::to_string(perPage) + ")");
    PageReport report;
    report.nextPosition = placement.startPosition;
    if (source.count == 0) return report;

    Typesetter type(placement.font);
    const double margin = stock.margin;
    const double innerWidth = stock.labelWidth - 2 * margin;
    const double innerHeight = stock.labelHeight - 2 * margin;
    // The text's width and height: along the label when it is turned.
    const double textWidth = stock.textTurned ? innerHeight : innerWidth;
    const double textHeight = stock.textTurned ? innerWidth : innerHeight;
    if (textWidth < 3 * kSmallestType || textHeight < type.LineHeight(true, kSmallestType))
        throw Failure("the labels of " + StockName(stock) + " are too small to print on");
    LabelSetter setter(type, textWidth, textHeight);

    // The whole run is measured and its size settled before a byte is
    // written; then each label is set again at that size as it is drawn.
    RunLabels labels(source);
    std::vector<LabelMeasure> measures;
    measures.reserve(labels.size());
    const RunSize size = RunBodySize(setter, labels, measures);
    if (size.tooWide != RunSize::kNone) throw TableTooWide(stock, size.tooWide, labels[size.tooWide]);

    PdfDocument pdf(stock, sink);
    int position = placement.startPosition;
    bool pageOpen = false;
    for (std::size_t index = 0; index < labels.size() && !pdf.unwritten(); ++index) {
        const PageLabel& label = labels[index];
        LabelSetting setting = setter.Set(label, measures[index], size.body);
        if (!label.table.rows.empty()) setting.columns = setter.ColumnsOf(label.table, setting.bodySize);
        bool cut = setting.cut;
        const std::size_t rows = label.table.rows.size();
        const std::size_t perLabel = static_cast<std::size_t>(std::max(1, setting.rowsPerLabel));
        // A label without a table is one label; a table takes as many as its rows need.
        for (std::size_t first = 0; first == 0 || first < rows; first += perLabel) {
            if (pageOpen && position == 1) pdf.EndPage();
            pageOpen = true;
            if (position == 1 || report.pages == 0) ++report.pages;
            Box inner = PlacedLabel(stock, position, placement.offsetXMm, placement.offsetYMm);
            inner = {inner.x + margin, inner.y + margin, innerWidth, innerHeight};
            cut |= DrawLabel(pdf.cr(), type, setting, label.table, first,
                             std::min(perLabel, rows - std::min(rows, first)), inner, stock.textTurned);
            ++report.labelsUsed;
            position = position == perPage ? 1 : position + 1;
            if (rows == 0) break;
        }
        if (cut) report.cut.push_back(index);
    }
    pdf.EndPage();
    pdf.Finish();
    report.nextPosition = position;
    return report;
}

std::string DrawLabelPages(const PageRun& run, PageReport& report) {
    std::string pdf;
    report = DrawLabelPages(run, SourceOf(run.labels), [&pdf](std::string_view bytes) {
        pdf.append(bytes);
        return true;
    });
    return pdf;
}

// A millimetre ruler along the page's top and left edges, moved by the
// offsets as everything else is: a tick each millimetre, longer each 5 mm,
// and each 10 mm numbered. Held against the paper's edges, it shows where the
// printer puts the page.
void DrawRulers(cairo_t* cr, Typesetter& type, const Stock& stock, double offsetX, double offsetY) {
    constexpr double kNumberSize = 5;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.3);
    const auto ruler = [&](double length, bool across) {
        for (int mm = 1; Mm(mm) < length; ++mm) {
            const double at = Mm(mm), tick = Mm(mm % 10 == 0 ? 4 : mm % 5 == 0 ? 2.5 : 1.5);
            if (across) {
                cairo_move_to(cr, offsetX + at, offsetY);
                cairo_line_to(cr, offsetX + at, offsetY + tick);
            } else {
                cairo_move_to(cr, offsetX, offsetY + at);
                cairo_line_to(cr, offsetX + tick, offsetY + at);
            }
            cairo_stroke(cr);
            if (mm % 10 != 0) continue;
            const std::string number = std::to_string(mm);
            const double width = type.Width(number, false, kNumberSize);
            if (across)
                type.Draw(cr, number, false, kNumberSize, offsetX + at - width / 2, offsetY + tick, width + 1,
                          PANGO_ALIGN_LEFT);
            else
                type.Draw(cr, number, false, kNumberSize, offsetX + tick + Mm(0.5),
                          offsetY + at - type.LineHeight(false, kNumberSize) / 2, width + 1, PANGO_ALIGN_LEFT);
        }
    };
    ruler(stock.pageWidth, true);
    ruler(stock.pageHeight, false);
}

std::string DrawOutlinePage(const OutlineRun& run) {
    const Stock& stock = run.stock;
    RequirePages(stock, run.offsetXMm, run.offsetYMm);
    Typesetter type(run.font);
    std::string bytes;
    PdfDocument pdf(stock, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    cairo_t* cr = pdf.cr();
    const double numberSize = std::clamp(stock.labelHeight * 0.4, kSmallestType, 24.0);
    for (int position = 1; position <= LabelsPerPage(stock); ++position) {
        const Box box = PlacedLabel(stock, position, run.offsetXMm, run.offsetYMm);
        // The label's edge, and (dashed) the margin that its text keeps inside.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 0.5);
        RoundedRectangle(cr, box, stock.cornerRadius);
        cairo_stroke(cr);
        const double dash = 2;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, 0.3);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_rectangle(cr, box.x + stock.margin, box.y + stock.margin, box.width - 2 * stock.margin,
                        box.height - 2 * stock.margin);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const double size = std::min(numberSize, (box.height - 2 * stock.margin) / type.LineHeight(true, 1));
        type.Draw(cr, std::to_string(position), true, size, box.x + stock.margin,
                  box.y + (box.height - type.LineHeight(true, size)) / 2, box.width - 2 * stock.margin,
                  PANGO_ALIGN_CENTER);
    }
    const double offsetX = Mm(run.offsetXMm), offsetY = Mm(run.offsetYMm);
    DrawRulers(cr, type, stock, offsetX, offsetY);
    // What the page is for: the stock and the offset in force, under the top ruler.
    const std::string caption =
        StockName(stock) + ", offset " + ShortDecimal(run.offsetXMm, 2) + ", " + ShortDecimal(run.offsetYMm, 2) + " mm";
    type.Draw(cr, caption, false, 7, offsetX, offsetY + Mm(7), stock.pageWidth, PANGO_ALIGN_CENTER);
    pdf.EndPage();
    pdf.Finish();
    return bytes;
}

}  // namespace qsl::sheets
