// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/glabels_templates.h"

#include <expat.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "files/file_error.h"
#include "files/file_io.h"

namespace qsl::sheets {

namespace {

// No label, page or offset of a template is bigger than this (2 m): a
// larger value is a slip of the pen, not a product.
constexpr double kLargestLength = Mm(2000);
// Labels in one template, all its layouts together, at the most.
constexpr int kMostLabels = 10000;
// A template file larger than this is not a template file.
constexpr off_t kLargestFile = 16 << 20;

// A note on a file, or on something in it that is not one product.
TemplateNote FileNote(std::string where, std::string text) { return {std::move(where), std::move(text), ""}; }

// The text of a length as gLabels writes it: a number and a unit (pt, in,
// mm, cm or pc); a number alone is in points. The length in points, if the
// text is one.
std::optional<double> ParseLength(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0;
    // The number may be followed by more text, and `end` marks where the unit begins. Empty text
    // is an error here and so is no length.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // std::from_chars also reads "inf" and "nan", which would upset the range checks and sums that
    // follow.
    if (error != std::errc() || !std::isfinite(number)) return std::nullopt;
    std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    // Factors from each unit to points: "1.5pc" gives 1.5 * 12 = 18, and "18" with an empty unit
    // gives 18 as well. The match is exact, so "MM" is not a unit.
    static const std::map<std::string_view, double> kUnits = {
        {"", 1}, {"pt", 1}, {"in", kPointsPerInch}, {"mm", kPointsPerMm}, {"cm", 10 * kPointsPerMm}, {"pc", 12}};
    const auto found = kUnits.find(unit);
    if (found == kUnits.end()) return std::nullopt;
    return number * found->second;
}

// Reads a whole number that must fill the text: "3" is taken, while "", "3 " and "3x" are refused.
// A negative number passes, so the caller checks the range.
std::optional<int> ParseCount(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// The attributes of an element, by name.
class Attributes {
public:
    // Expat hands over names and values in turn, ended by a null pointer. They are copied into
    // strings, so the object does not depend on expat's memory.
    explicit Attributes(const XML_Char** pairs) {
        for (; pairs[0] != nullptr; pairs += 2) values_[pairs[0]] = pairs[1];
    }
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // Gives an empty string for a missing attribute; callers that must tell missing from empty ask
    // Has first.
    std::string Text(const std::string& name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }

private:
    std::map<std::string, std::string> values_;
};

// Reads one file's elements into a TemplateSource. gLabels' files nest
// <Glabels-templates> <Template> <Label-SHAPE> <Layout>/<Markup-margin>, and
// <Glabels-paper-sizes> <Paper-size>; anything else is passed over.
class TemplateReader {
public:
    // Notes go straight into `source`, while templates and papers gather in the reader's own
    // vectors, so that the caller can drop them if the file turns out not to be well-formed.
    // `source` is held by reference and must outlive the reader.
    TemplateReader(const std::string& where, TemplateSource& source) : where_(where), source_(source) {}

    // False, with a note, when the text is not well-formed XML.
    bool Parse(std::string_view xml) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (parser == nullptr) throw std::bad_alloc();
        // Here() asks this parser for the current line, so it must be set before the handlers run.
        // It is of use only during Parse, as the parser is freed at the end.
        parser_ = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &TemplateReader::Start, &TemplateReader::End);
        // The final 1 tells expat that this is all of the text, so an element left open counts as
        // an error. The handlers run inside this call.
        const bool whole = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
        if (!whole) {
            // The line number and the error code come from the parser, so the note has to be built
            // before the parser is freed.
            source_.notes.push_back(FileNote(where_ + ":" + std::to_string(XML_GetCurrentLineNumber(parser)),
                                             std::string("not well-formed XML (") +
                                                 XML_ErrorString(XML_GetErrorCode(parser)) +
                                                 "); the file is not used"));
        }
        XML_ParserFree(parser);
        return whole;
    }

    std::vector<TemplateEntry> entries;
    std::vector<TemplateSource::Paper> papers;

private:
    // Expat calls plain functions, so Parse registers `this` as the user data and these two static
    // handlers turn it back into the reader.
    static void Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<TemplateReader*>(self)->StartElement(name, Attributes(attributes));
    }
    static void End(void* self, const XML_Char*) { static_cast<TemplateReader*>(self)->EndElement(); }

    std::string Here() const { return where_ + ":" + std::to_string(XML_GetCurrentLineNumber(parser_)); }

    // Chooses what to do by depth and by the elements already open: the root is at depth 1, a
    // template or paper at 2, a label at 3, a layout or margin at 4. A known name at another depth
    // is passed over.
    void StartElement(std::string_view name, const Attributes& attributes) {
        // Counted for every element, ignored ones too, because EndElement counts down for every
        // one.
        ++depth_;
        if (depth_ == 1) {
            root_ = name;
            // The categories and vendors files are known to gLabels but hold nothing to read here,
            // so they pass without a note. Any other root gets one note, and its content is
            // ignored by the root checks below.
            if (root_ != "Glabels-templates" && root_ != "Glabels-paper-sizes" && root_ != "Glabels-categories" &&
                root_ != "Glabels-vendors")
                source_.notes.push_back(FileNote(Here(), "not a gLabels template file (<" + root_ + ">)"));
            return;
        }
        if (depth_ == 2 && root_ == "Glabels-paper-sizes" && name == "Paper-size") return ReadPaper(attributes);
        if (root_ != "Glabels-templates") return;
        if (depth_ == 2 && name == "Template") return StartTemplate(attributes);
        if (!inTemplate_) return;
        // Cuts the six characters of "Label-" off, so "Label-rectangle" starts a label of shape
        // "rectangle".
        if (depth_ == 3 && name.substr(0, 6) == "Label-") return StartLabel(name.substr(6), attributes);
        if (depth_ == 4 && inLabel_ && name == "Layout") return ReadLayout(attributes);
        if (depth_ == 4 && inLabel_ && name == "Markup-margin") {
            entries.back().margin = Length(attributes, "size", 0).value_or(0);
        }
    }

    // The depth is still that of the closing element here, so the flags must be cleared before it
    // is counted down. Otherwise a later element could be taken as part of a label or template
    // already closed.
    void EndElement() {
        if (depth_ == 3) inLabel_ = false;
        if (depth_ == 2) inTemplate_ = false;
        --depth_;
    }

    // Notes the first bad value of the template being read.
    void Bad(const std::string& problem) {
        // Later problems are often a result of the first, so only the first is kept. An entry must
        // exist, which holds because this is called only while a template is being read.
        if (entries.back().problem.empty()) entries.back().problem = problem;
    }

    // A length attribute: `fallback` when it is missing, nothing (and the
    // template noted bad) when it is not a length or out of range.
    std::optional<double> Length(const Attributes& attributes, const std::string& name, double fallback,
                                 bool mayBeNegative = false) {
        // A missing attribute is no problem and is not range-checked; an attribute present but
        // empty goes on to ParseLength and is noted as not a length.
        if (!attributes.Has(name)) return fallback;
        const std::string text = attributes.Text(name);
        const std::optional<double> length = ParseLength(text);
        if (!length) {
            Bad(name + " \"" + text + "\" is not a length");
            return std::nullopt;
        }
        // The limit holds in both directions: an offset that may be negative can go down to -2 m
        // but no further.
        if (std::abs(*length) > kLargestLength || (*length < 0 && !mayBeNegative)) {
            Bad(name + " \"" + text + "\" is out of range");
            return std::nullopt;
        }
        return length;
    }

    void ReadPaper(const Attributes& attributes) {
        // A missing width or height reads as empty text, which ParseLength refuses, so it needs no
        // check of its own.
        const std::optional<double> width = ParseLength(attributes.Text("width"));
        const std::optional<double> height = ParseLength(attributes.Text("height"));
        if (!attributes.Has("id") || !width || !height || *width <= 0 || *height <= 0 || *width > kLargestLength ||
            *height > kLargestLength) {
            // A paper belongs to no template, so its problem becomes a note at once instead of
            // going through Bad, and the paper is left out.
            source_.notes.push_back(
                FileNote(Here(), "paper size \"" + attributes.Text("id") + "\" has no usable size"));
            return;
        }
        papers.push_back({attributes.Text("id"), *width, *height});
    }

    void StartTemplate(const Attributes& attributes) {
        inTemplate_ = true;
        // The new entry is the last one from here on, which is where Bad, StartLabel and
        // ReadLayout find it. A template with a problem stays in the list, so that
        // ResolveTemplates can report it.
        TemplateEntry& entry = entries.emplace_back();
        entry.where = Here();
        entry.brand = attributes.Text("brand");
        entry.part = attributes.Text("part");
        // Templates of gLabels 2 name the product in one attribute, "Avery 5160".
        if (entry.brand.empty() && entry.part.empty() && attributes.Has("name")) {
            const std::string name = attributes.Text("name");
            // Splits at the first blank: "Avery 5160" gives brand "Avery" and part "5160". A name
            // without a blank gives a brand and an empty part, which is noted as a problem below.
            const std::size_t blank = name.find(' ');
            entry.brand = name.substr(0, blank);
            entry.part = blank == std::string::npos ? "" : name.substr(blank + 1);
        }
        entry.description =
            attributes.Has("_description") ? attributes.Text("_description") : attributes.Text("description");
        entry.equiv = attributes.Text("equiv");
        entry.paper = attributes.Text("size");
        if (entry.brand.empty() || entry.part.empty()) Bad("names no brand and part");
        // An entry with an equiv takes its page and label from the product it names, so it may
        // lack a paper size without being noted.
        if (!entry.equiv.empty()) return;
        if (entry.paper.empty()) Bad("gives no paper size");
        // A size in the template itself is read for a named paper too; StockOf then prefers it to
        // the paper's listed size.
        if (entry.paper == "Other" || attributes.Has("width") || attributes.Has("height")) {
            entry.pageWidth = Length(attributes, "width", 0).value_or(0);
            entry.pageHeight = Length(attributes, "height", 0).value_or(0);
        }
    }

    void StartLabel(std::string_view shape, const Attributes& attributes) {
        TemplateEntry& entry = entries.back();
        // A template of several labels (gLabels' frames) is printed on its first.
        if (!entry.shape.empty()) return;
        // The shape is kept for other shapes as well, since ResolveTemplates lists them as skipped
        // by it; only the rectangle's sizes are read. inLabel_ is set only for the first label, so
        // the layouts and margin of a later label are passed over.
        entry.shape = shape;
        inLabel_ = true;
        if (shape != "rectangle") return;
        entry.labelWidth = Length(attributes, "width", 0).value_or(0);
        entry.labelHeight = Length(attributes, "height", 0).value_or(0);
        entry.cornerRadius = Length(attributes, "round", 0).value_or(0);
        // A refused length has become 0 by now but has noted its own problem already; this catches
        // sizes that are missing or plainly 0.
        if (entry.problem.empty() && (entry.labelWidth <= 0 || entry.labelHeight <= 0))
            Bad("the label has no width or height");
    }

    // Adds one layout to the template's label, or notes the problem and adds nothing. The layout
    // is stored only after all its values have passed, so a half-read one does not reach the
    // entry.
    void ReadLayout(const Attributes& attributes) {
        TemplateEntry& entry = entries.back();
        LabelLayout layout;
        // Pairs each attribute with the field it fills, so both counts get the same checks. A
        // missing one leaves the field at LabelLayout's own default.
        for (const auto& [name, count] : {std::pair{"nx", &layout.nx}, std::pair{"ny", &layout.ny}}) {
            if (!attributes.Has(name)) continue;
            const std::optional<int> value = ParseCount(attributes.Text(name));
            if (!value || *value < 1 || *value > kMostLabels) {
                Bad(std::string(name) + " \"" + attributes.Text(name) + "\" is not a count of labels");
                return;
            }
            *count = *value;
        }
        // Counts the labels of this layout and the earlier ones: 2 by 5 after a layout of 1 by 4
        // gives 10 + 4 = 14. Each count is at most 10000 by now, so the product is at most
        // 100000000 and fits a 32-bit int.
        int labels = layout.nx * layout.ny;
        for (const LabelLayout& earlier : entry.layouts) labels += earlier.nx * earlier.ny;
        if (labels > kMostLabels) return Bad("the layout has too many labels");
        // The offsets may be negative, so that a layout can begin outside the page edge; the steps
        // dx and dy may not.
        const std::optional<double> x0 = Length(attributes, "x0", 0, true);
        const std::optional<double> y0 = Length(attributes, "y0", 0, true);
        const std::optional<double> dx = Length(attributes, "dx", 0);
        const std::optional<double> dy = Length(attributes, "dy", 0);
        if (!x0 || !y0 || !dx || !dy) return;
        layout.x0 = *x0;
        layout.y0 = *y0;
        layout.dx = *dx;
        layout.dy = *dy;
        // A step matters only where there is more than one label in that direction, so a single
        // column may leave out dx, which then is 0.
        if ((layout.nx > 1 && layout.dx <= 0) || (layout.ny > 1 && layout.dy <= 0))
            return Bad("the layout's labels lie on top of each other");
        entry.layouts.push_back(layout);
    }

    std::string where_;
    TemplateSource& source_;
    XML_Parser parser_ = nullptr;
    // Number of elements open now, the one being started or ended included.
    int depth_ = 0;
    std::string root_;
    // Set while a depth-2 <Template> is open; entries.back() is then the template being read.
    bool inTemplate_ = false;
    bool inLabel_ = false;
};

// The paper sizes known without a file: those of the built-in stocks.
const std::vector<TemplateSource::Paper>& KnownPapers() {
    // Static, so it is built once and the pointers FindPaper returns into it stay valid.
    static const std::vector<TemplateSource::Paper> papers = {{"A4", Mm(210), Mm(297)}, {"US-Letter", In(8.5), In(11)}};
    return papers;
}

// The paper's name as the listing shows it.
std::string PaperName(const std::string& id) {
    std::string name = id;
    std::replace(name.begin(), name.end(), '-', ' ');
    return name;
}

// Looks in `source` first, then in `others`, then in the built-in sizes, so a file's own "A4" wins
// over the built-in one. Returns nullptr for an unknown id. The pointer leads into the vector
// searched, which must not change while it is used.
const TemplateSource::Paper* FindPaper(const std::string& id, const TemplateSource& source,
                                       const TemplateSource* others) {
    for (const std::vector<TemplateSource::Paper>* papers :
         {&source.papers, others ? &others->papers : nullptr, &KnownPapers()}) {
        if (papers == nullptr) continue;
        for (const TemplateSource::Paper& paper : *papers)
            if (paper.id == id) return &paper;
    }
    return nullptr;
}

// The products (entries that are no equiv) of `source` and then `others`, by
// StockKey of brand and part, the first of a name counting: what an `equiv`
// names (gLabels' files point straight at the product, of the same brand).
std::map<std::string, const TemplateEntry*> Products(const TemplateSource& source, const TemplateSource* others) {
    // The map points at the entries themselves, so both sources must stay unchanged while it is in
    // use. emplace leaves an existing key alone, which lets `source` win over `others` and an
    // earlier entry over a later one.
    std::map<std::string, const TemplateEntry*> products;
    for (const TemplateSource* in : {&source, others}) {
        if (in == nullptr) continue;
        for (const TemplateEntry& entry : in->entries)
            if (entry.equiv.empty()) products.emplace(StockKey(entry.brand + " " + entry.part), &entry);
    }
    return products;
}

// The stock of a rectangular template, or the reason it has none.
std::optional<Stock> StockOf(const TemplateEntry& named, const TemplateEntry& product, const TemplateSource& source,
                             const TemplateSource* others, std::string& problem) {
    if (!product.problem.empty()) {
        problem = product.problem;
        return std::nullopt;
    }
    if (product.layouts.empty()) {
        problem = "the label has no layout";
        return std::nullopt;
    }
    Stock stock;
    stock.brand = named.brand;
    stock.part = named.part;
    stock.description = named.description.empty() ? product.description : named.description;
    stock.labelWidth = product.labelWidth;
    stock.labelHeight = product.labelHeight;
    stock.cornerRadius = std::min(product.cornerRadius, std::min(stock.labelWidth, stock.labelHeight) / 2);
    // Text keeps at least 1.5 mm from the cut, and a quarter of the label
    // at the most.
    stock.margin = std::min(std::max(product.margin, Mm(1.5)), std::min(stock.labelWidth, stock.labelHeight) / 4);
    stock.layouts = product.layouts;
    stock.origin = named.where;
    if (product.paper == "Other" || product.pageWidth > 0) {
        stock.pageWidth = product.pageWidth;
        stock.pageHeight = product.pageHeight;
        if (product.paper != "Other") stock.paper = PaperName(product.paper);
    } else if (const TemplateSource::Paper* paper = FindPaper(product.paper, source, others)) {
        stock.paper = PaperName(paper->id);
        stock.pageWidth = paper->width;
        stock.pageHeight = paper->height;
    } else {
        problem = "paper size \"" + product.paper + "\" is not known";
        return std::nullopt;
    }
    if (stock.pageWidth <= 0 || stock.pageHeight <= 0) {
        problem = "the page has no width or height";
        return std::nullopt;
    }
    // A page of one label of its own size is a label of a roll. It is drawn
    // along its length, as the built-in rolls are, whichever way round the
    // template gives it: a page as wide as the label is long.
    stock.kind = StockKind::Sheet;
    if (LabelsPerPage(stock) == 1 && product.paper == "Other") {
        stock.kind = StockKind::Roll;
        if (stock.labelHeight > stock.labelWidth) TurnPage(stock);
    }
    return stock;
}

}  // namespace

// Entries and papers move over only when the whole text was well-formed, so a file broken near its
// end does not leave its first templates behind.
void ParseTemplateXml(std::string_view xml, const std::string& where, TemplateSource& source) {
    TemplateReader reader(where, source);
    if (!reader.Parse(xml)) return;
    for (TemplateEntry& entry : reader.entries) source.entries.push_back(std::move(entry));
    for (TemplateSource::Paper& paper : reader.papers) source.papers.push_back(std::move(paper));
}

void ReadTemplateDirectory(const std::string& directory, TemplateSource& source) {
    std::error_code error;
    std::filesystem::directory_iterator listing(directory, error);
    if (error) {
        // A user without a template directory is the ordinary case, so only other errors are worth
        // a note.
        if (error != std::errc::no_such_file_or_directory)
            source.notes.push_back(FileNote(directory, FileErrorText(error.value())));
        return;
    }
    // A directory is listed in no fixed order. The set sorts the paths, which keeps the result the
    // same from run to run; this matters because the first product of a name counts.
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : listing) {
        const std::string name = entry.path().filename().string();
        const auto endsWith = [&](std::string_view tail) {
            // The name must be longer than the ending, so a file called just ".xml" does not
            // count.
            return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith(".xml") || endsWith(".template")) names.insert(entry.path().string());
    }
    for (const std::string& path : names) {
        // Not waiting at the open, so that a named pipe in the directory
        // cannot hold the run up; only a regular file is read.
        std::string text;
        // Failures are caught for each file, so one that cannot be read gives a note and the rest
        // are still read.
        try {
            const ReadFile file = OpenToRead(path);
            // Something that is not a regular file, such as a directory named "x.xml", is passed
            // over without a note.
            if (!S_ISREG(file.status.st_mode)) continue;
            if (file.status.st_size > kLargestFile) {
                source.notes.push_back(FileNote(path, "too large for a template file; not used"));
                continue;
            }
            text = ReadToEnd(file.handle.get(), static_cast<std::size_t>(kLargestFile));
        } catch (const FileFailure& failure) {
            source.notes.push_back(FileNote(path, failure.what()));
            continue;
        }
        ParseTemplateXml(text, path, source);
    }
}

// Only the entries of `source` become stocks; `others` merely helps to find papers and products.
// Each entry ends as one stock, one skipped template or one note, and the notes made while reading
// come first.
TemplateSet ResolveTemplates(const TemplateSource& source, const TemplateSource* others) {
    TemplateSet set;
    set.notes = source.notes;
    // Built before the loop, so an equiv may name a product that stands later in the files.
    const std::map<std::string, const TemplateEntry*> products = Products(source, others);
    for (const TemplateEntry& entry : source.entries) {
        const std::string name = entry.brand.empty() ? entry.part : entry.brand + " " + entry.part;
        const auto note = [&](const std::string& text) { set.notes.push_back({entry.where, text, name}); };
        // StockOf looks only at the product's problem, so a problem of the equiv entry itself must
        // be noted here.
        if (!entry.equiv.empty() && !entry.problem.empty()) {
            note(entry.problem);
            continue;
        }
        const TemplateEntry* product = &entry;
        if (!entry.equiv.empty()) {
            // The equiv gives only a part, so the entry's own brand is put before it: brand
            // "Avery" with equiv "5160" looks up "Avery 5160". The map holds no equiv entries, so
            // an equiv that names another equiv is not followed and gets the note below.
            const auto found = products.find(StockKey(entry.brand + " " + entry.equiv));
            product = found == products.end() ? nullptr : found->second;
        }
        if (product == nullptr) {
            note("equiv names " + entry.brand + " " + entry.equiv + ", which no template defines");
            continue;
        }
        if (product->shape.empty()) {
            // A problem met while reading says more than the lack of a label, so it is shown first
            // if there is one.
            note(product->problem.empty() ? "the template has no label" : product->problem);
            continue;
        }
        // Tested before StockOf, so a round template is listed as skipped even when it also holds
        // a bad value.
        if (product->shape != "rectangle") {
            set.skipped.push_back({name, product->shape, entry.where});
            continue;
        }
        std::string problem;
        std::optional<Stock> stock = StockOf(entry, *product, source, others, problem);
        if (!stock) {
            note(problem);
            continue;
        }
        set.stocks.push_back(std::move(*stock));
    }
    return set;
}

}  // namespace qsl::sheets
