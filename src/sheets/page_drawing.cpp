// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/page_drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "build_info.h"
#include "files/failure.h"

namespace qsl::sheets {

namespace {

// Sizes in points.
constexpr double kReferenceSize = 10;  // texts are measured at this size and scaled
constexpr double kLargestBody = 10;
constexpr double kLargestHeading = 16;
constexpr double kHeadingToBody = 2;  // the heading is this much larger than the body, as far as it fits
constexpr double kColumnGap = 0.8;    // between the columns of a table, in ems
// A hair under the computed size, so that a line scaled to fit exactly is not
// cut by the rounding of pango's units.
constexpr double kFitSlack = 0.998;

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
    std::vector<double> columns;                 // the table's column widths, at the body size
    double gap = 0;                              // between columns
    bool titles = true;                          // the column titles have room
    int rowsPerLabel = 0;
    bool cut = false;
};

bool IsHeading(const PageLine& line) { return line.heading; }

// The gaps between the columns of a table.
double Gaps(const std::vector<double>& columns) { return columns.empty() ? 0 : double(columns.size() - 1); }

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

class LabelSetter {
public:
    LabelSetter(Typesetter& type, double width, double height) : type_(type), width_(width), height_(height) {}

    LabelSetting Fit(const PageLabel& label) {
        LabelSetting setting;
        for (const PageLine& line : label.lines) setting.text.push_back(&line);
        for (const PageLine& line : label.closing) setting.closing.push_back(&line);
        const bool table = !label.table.rows.empty();

        // The widths decide the sizes first: what would fit across.
        double body = kLargestBody, heading = kLargestHeading;
        const auto fitting = [&](double widthAtReference) {
            return widthAtReference > 0 ? kReferenceSize * width_ / widthAtReference * kFitSlack : kLargestHeading;
        };
        for (const std::vector<const PageLine*>* lines : {&setting.text, &setting.closing})
            for (const PageLine* line : *lines)
                if (!IsHeading(*line)) body = std::min(body, fitting(type_.Width(line->text, false, kReferenceSize)));
        std::vector<double> columns;
        if (table) {
            columns = ColumnWidths(label.table);
            double across = kColumnGap * kReferenceSize * Gaps(columns);
            for (double column : columns) across += column;
            body = std::min(body, fitting(across));
        }
        heading = std::min(heading, kHeadingToBody * body);
        for (const PageLine* line : setting.text)
            if (IsHeading(*line)) heading = std::min(heading, fitting(type_.Width(line->text, true, kReferenceSize)));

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
            const double scale = setting.bodySize / kReferenceSize;
            double across = 0;
            for (double& column : columns) across += column *= scale;
            setting.gap = kColumnGap * setting.bodySize;
            const double room = width_ - setting.gap * Gaps(columns);
            // Too wide even at the smallest size: every column gives up its share.
            if (across > room) {
                for (double& column : columns) column *= room / across;
                setting.cut = true;
            }
            setting.columns = std::move(columns);
            const double rows =
                (height_ - LinesHeight(type_, setting, true)) / type_.LineHeight(false, setting.bodySize);
            setting.rowsPerLabel = std::max(1, static_cast<int>(std::floor(rows + 1e-9)));
        }
        return setting;
    }

private:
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
            widths[column] = type_.Width(table.columns[column], true, kReferenceSize);
        for (const std::vector<std::string>& row : table.rows)
            for (std::size_t column = 0; column < row.size(); ++column)
                widths[column] = std::max(widths[column], type_.Width(row[column], false, kReferenceSize));
        return widths;
    }

    Typesetter& type_;
    double width_, height_;
};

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

// A PDF being drawn into a string.
class PdfDocument {
public:
    explicit PdfDocument(const Stock& stock)
        : surface_(
              cairo_pdf_surface_create_for_stream(&PdfDocument::Append, &bytes_, stock.pageWidth, stock.pageHeight)),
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

    // The whole file, once every page has ended.
    std::string Finish() {
        cairo_surface_finish(surface_);
        const cairo_status_t status =
            cairo_status(cr_) != CAIRO_STATUS_SUCCESS ? cairo_status(cr_) : cairo_surface_status(surface_);
        if (status != CAIRO_STATUS_SUCCESS)
            throw Failure(std::string("the PDF could not be drawn: ") + cairo_status_to_string(status));
        return std::move(bytes_);
    }

private:
    static cairo_status_t Append(void* bytes, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

    std::string bytes_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void RequirePages(const Stock& stock) {
    if (stock.kind == StockKind::Strip) throw Failure("the strip is printed as printer bytes, not as pages");
    if (stock.pageWidth <= 0 || stock.pageHeight <= 0 || LabelsPerPage(stock) < 1)
        throw Failure(StockName(stock) + " has no labels on its page");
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
               std::size_t firstRow, std::size_t rows, Box inner) {
    bool cut = false;
    const bool hasTable = !table.rows.empty();
    const double rowHeight = type.LineHeight(false, setting.bodySize);
    const double used = LinesHeight(type, setting, hasTable) + rowHeight * double(rows);
    double y = inner.y + std::max(0.0, (inner.height - used) / 2);

    const auto line = [&](const PageLine* text) {
        const bool heading = IsHeading(*text);
        const double size = heading ? setting.headingSize : setting.bodySize;
        cut |= type.Draw(cr, text->text, heading, size, inner.x, y, inner.width,
                         heading ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        y += type.LineHeight(heading, size);
    };
    const auto row = [&](const std::vector<std::string>& cells, bool titles) {
        double x = inner.x;
        for (std::size_t column = 0; column < setting.columns.size(); ++column) {
            if (column < cells.size())
                cut |= type.Draw(cr, cells[column], titles, setting.bodySize, x, y, setting.columns[column],
                                 PANGO_ALIGN_LEFT);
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

std::string DrawLabelPages(const PageRun& run, PageReport& report) {
    const Stock& stock = run.stock;
    RequirePages(stock);
    const int perPage = LabelsPerPage(stock);
    if (run.startPosition < 1 || run.startPosition > perPage)
        throw Failure("label " + std::to_string(run.startPosition) + " is not on a page of " + StockName(stock) +
                      " (1 to " + std::to_string(perPage) + ")");
    report = PageReport{};
    report.nextPosition = run.startPosition;
    if (run.labels.empty()) return {};

    Typesetter type(run.font);
    const double margin = stock.margin;
    const double innerWidth = stock.labelWidth - 2 * margin;
    const double innerHeight = stock.labelHeight - 2 * margin;
    if (innerWidth < 3 * kSmallestType || innerHeight < type.LineHeight(true, kSmallestType))
        throw Failure("the labels of " + StockName(stock) + " are too small to print on");
    LabelSetter setter(type, innerWidth, innerHeight);

    PdfDocument pdf(stock);
    int position = run.startPosition;
    bool pageOpen = false;
    for (std::size_t index = 0; index < run.labels.size(); ++index) {
        const PageLabel& label = run.labels[index];
        const LabelSetting setting = setter.Fit(label);
        bool cut = setting.cut;
        const std::size_t rows = label.table.rows.size();
        const std::size_t perLabel = static_cast<std::size_t>(std::max(1, setting.rowsPerLabel));
        // A label without a table is one label; a table takes as many as its rows need.
        for (std::size_t first = 0; first == 0 || first < rows; first += perLabel) {
            if (pageOpen && position == 1) pdf.EndPage();
            pageOpen = true;
            if (position == 1 || report.pages == 0) ++report.pages;
            Box inner = PlacedLabel(stock, position, run.offsetXMm, run.offsetYMm);
            inner = {inner.x + margin, inner.y + margin, innerWidth, innerHeight};
            cut |= DrawLabel(pdf.cr(), type, setting, label.table, first,
                             std::min(perLabel, rows - std::min(rows, first)), inner);
            ++report.labelsUsed;
            position = position == perPage ? 1 : position + 1;
            if (rows == 0) break;
        }
        if (cut) report.cut.push_back(index);
    }
    pdf.EndPage();
    report.nextPosition = position;
    return pdf.Finish();
}

std::string DrawOutlinePage(const OutlineRun& run) {
    const Stock& stock = run.stock;
    RequirePages(stock);
    Typesetter type(run.font);
    PdfDocument pdf(stock);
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
    pdf.EndPage();
    return pdf.Finish();
}

}  // namespace qsl::sheets
