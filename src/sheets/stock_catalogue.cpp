// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock_catalogue.h"

#include <algorithm>
#include <cmath>

#include "text/decimal.h"

namespace qsl::sheets {

namespace {

// The label's size as the maker gives it: inches on American paper,
// millimetres elsewhere.
std::string LabelSize(const Stock& stock) {
    // Tests for a name that starts with "US". Three decimals are needed for sizes such as 2.625
    // in. Rolls have no paper name and so are given in millimetres.
    if (stock.paper.rfind("US", 0) == 0)
        return ShortDecimal(stock.labelWidth / kPointsPerInch, 3) + " x " +
               ShortDecimal(stock.labelHeight / kPointsPerInch, 3) + " in";
    return ShortDecimal(stock.labelWidth / kPointsPerMm, 1) + " x " +
           ShortDecimal(stock.labelHeight / kPointsPerMm, 1) + " mm";
}

// Widths count bytes. Text that is too long is not cut, but the blank added at the end still keeps
// it apart from the next column.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

// "a round label", for a shape of gLabels' that qslprint skips.
std::string ShapeText(const std::string& shape) {
    if (shape == "round") return "a round label";
    if (shape == "ellipse") return "an elliptical label";
    if (shape == "cd") return "a CD label";
    // A shape with no wording of its own is quoted as the template has it.
    return "a label of shape \"" + shape + "\"";
}

}  // namespace

namespace {

// One source gathers the templates of all the directories, read in the order given.
TemplateSource ReadDirectories(const std::vector<std::string>& directories) {
    TemplateSource source;
    for (const std::string& directory : directories) ReadTemplateDirectory(directory, source);
    return source;
}

// True when a template of `source` is named `key` (as StockKey has it),
// whether or not it can be used.
bool Names(const TemplateSource& source, const std::string& key) {
    // The key of an entry without a brand is that of its part alone, because StockKey drops the
    // leading blank. That matches how StockName treats such a stock.
    return std::any_of(source.entries.begin(), source.entries.end(),
                       [&](const TemplateEntry& entry) { return StockKey(entry.brand + " " + entry.part) == key; });
}

}  // namespace

StockCatalogue::StockCatalogue(const TemplateDirectories& directories) {
    // Both sources are read in full before anything is resolved, since the user's templates may
    // refer to the system's files.
    const TemplateSource own = ReadDirectories(directories.user);
    const TemplateSource system = ReadDirectories(directories.system);
    *this = StockCatalogue(own, &system, directories);
}

StockCatalogue::StockCatalogue(const TemplateSource& own, const TemplateSource* system,
                               const TemplateDirectories& directories)
    : ownNotRead_(directories.userNotLookedAt) {
    // The system's templates are passed here only to resolve what the user's own refer to; their
    // stocks are added further down.
    TemplateSet ownSet = ResolveTemplates(own, system);
    // The order of the additions is the order of precedence, since Add and AddUnusable keep the
    // first entry of a name. The strip goes in first, so no template can take its name; the user's
    // own come before the built-in stocks and can replace those.
    Add(StripStock(), From::BuiltIn);
    AddSet(ownSet, From::Own);
    for (const Stock& stock : BuiltInStocks()) Add(stock, From::BuiltIn);
    if (system != nullptr) {
        TemplateSet systemSet = ResolveTemplates(*system);
        AddSet(systemSet, From::System);
    }
}

// Must answer as a full catalogue would while reading less. A name found among the user's
// templates skips the built-in stocks even if the template turns out unusable, so the user's
// definition is never silently replaced.
StockCatalogue::Lookup StockCatalogue::FindIn(const TemplateDirectories& directories, std::string_view name) {
    const std::string key = StockKey(name);
    const TemplateSource own = ReadDirectories(directories.user);
    if (Names(own, key)) {
        // The user's own template, when it needs nothing of the system's
        // files (a paper size, the product an equiv names).
        Lookup found = StockCatalogue(own, nullptr, directories).Find(name);
        // A failure here is not final: the template may need the system's files, so the search
        // goes on to the full catalogue below, which also words the final problem.
        if (found.stock) return found;
    } else if (const Stock* builtIn = FindBuiltInStock(name)) {
        return {*builtIn, ""};
    }
    const TemplateSource system = ReadDirectories(directories.system);
    // The user's templates still go in ahead of the system's, so a name they define gets their
    // stock or their problem here too.
    return StockCatalogue(own, &system, directories).Find(name);
}

// Stocks go in first, so a note about a template that did give a stock does not block its name.
// Notes and skipped templates are moved out of `set`, which is of no further use afterwards.
void StockCatalogue::AddSet(TemplateSet& set, From from) {
    for (const Stock& stock : set.stocks) Add(stock, from);
    for (TemplateNote& note : set.notes) {
        // A note without a name concerns no single stock; it is only kept for the listing. The
        // text is built before the note is moved away.
        if (!note.name.empty()) AddUnusable(note.name, ": " + note.text + " (" + note.where + ")", from);
        notes_.push_back(std::move(note));
    }
    for (SkippedTemplate& skipped : set.skipped) {
        // The wording starts with a blank and a verb because Find puts the requested name straight
        // in front of it.
        AddUnusable(
            skipped.name,
            " is " + ShapeText(skipped.shape) + "; qslprint prints on rectangular labels only (" + skipped.where + ")",
            from);
        skipped_.push_back(std::move(skipped));
    }
}

// The index stored is the size before the push, which is the new entry's place. When the name is
// taken the function returns before pushing, so the map and the vector stay in step.
void StockCatalogue::Add(const Stock& stock, From from) {
    if (!byKey_.emplace(StockKey(StockName(stock)), entries_.size()).second) return;
    // The placement is checked once, here. A stock that fails is still entered: it holds its name
    // against later ones, and Listing can show why it is not used.
    entries_.push_back({stock, from, PlacementProblem(stock)});
}

void StockCatalogue::AddUnusable(const std::string& name, std::string why, From from) {
    // Takes the name just as a usable stock would, so a later stock of that name cannot answer for
    // it.
    if (!byKey_.emplace(StockKey(name), entries_.size()).second) return;
    entries_.push_back({std::nullopt, from, std::move(why)});
}

// Tells three failures apart: a name nobody defines, one whose template gives no stock, and a
// stock whose labels are badly placed. Messages repeat the name as the caller wrote it, not its
// key.
StockCatalogue::Lookup StockCatalogue::Find(std::string_view name) const {
    const auto found = byKey_.find(StockKey(name));
    if (found == byKey_.end()) {
        std::string problem = "unknown stock \"" + std::string(name) + "\"";
        // The missing name might be one of the user's own, so the message says when those were not
        // read.
        if (!ownNotRead_.empty()) problem += " (your own templates were not looked at: " + ownNotRead_ + ")";
        return {std::nullopt, problem};
    }
    const Entry& entry = entries_[found->second];
    // No separator is added, as the problem text brings its own ": " or " is ".
    if (!entry.stock) return {std::nullopt, std::string(name) + entry.problem};
    if (!entry.problem.empty())
        return {std::nullopt, std::string(name) + ": " + entry.problem + " (" + entry.stock->origin + ")"};
    return {entry.stock, ""};
}

std::string StockCatalogue::Listing() const {
    // 5 is the length of the heading "Stock", the least the column can be.
    std::size_t nameWidth = 5;
    for (const Entry& entry : entries_)
        if (entry.stock) nameWidth = std::max(nameWidth, StockName(*entry.stock).size());
    std::string listing =
        Padded("Stock", nameWidth) + Padded("Label", 20) + Padded("A page", 6) + Padded("Paper", 12) + "From\n";
    for (const Entry& entry : entries_) {
        // Names without a stock have no sizes to show; the notes and the count of skipped shapes
        // below report them instead.
        if (!entry.stock) continue;
        const Stock& stock = *entry.stock;
        const char* from = entry.from == From::BuiltIn ? "built in" : entry.from == From::Own ? "own" : "gLabels";
        std::string size, count, paper;
        switch (stock.kind) {
            case StockKind::Strip: size = "ESC/P strip", count = "-"; break;
            case StockKind::Roll: size = LabelSize(stock), count = "roll"; break;
            case StockKind::Sheet:
                size = LabelSize(stock);
                count = std::to_string(LabelsPerPage(stock));
                // An odd paper size has no name, so its measurements are shown.
                paper = stock.paper.empty() ? ShortDecimal(stock.pageWidth / kPointsPerMm, 1) + " x " +
                                                  ShortDecimal(stock.pageHeight / kPointsPerMm, 1) + " mm"
                                            : stock.paper;
                break;
        }
        // The count is aligned to the right in 6 places, the width of "A page": "21" gets four
        // blanks before it.
        std::string line = Padded(StockName(stock), nameWidth) + Padded(size, 20) +
                           std::string(count.size() < 6 ? 6 - count.size() : 0, ' ') + count + " " + Padded(paper, 12) +
                           from;
        // A stock whose labels do not lie on its page is listed, and marked.
        if (!entry.problem.empty()) line += "  not used: " + entry.problem;
        listing += line + "\n";
    }
    if (!skipped_.empty()) {
        // The map puts the shapes in alphabetical order, so two round templates and one CD read "1
        // cd, 2 round".
        std::map<std::string, int> shapes;
        for (const SkippedTemplate& skipped : skipped_) ++shapes[skipped.shape];
        std::string counts;
        for (const auto& [shape, count] : shapes)
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + shape;
        // Counts every skipped template, including those whose name an earlier entry had already
        // taken.
        listing += "\nNot listed: " + std::to_string(skipped_.size()) + " gLabels templates of other shapes (" +
                   counts + "); qslprint prints on rectangular labels only.\n";
    }
    if (!ownNotRead_.empty()) listing += "\nYour own templates were not looked at: " + ownNotRead_ + ".\n";
    if (!notes_.empty()) {
        listing += "\nNotes on the template files:\n";
        for (const TemplateNote& note : notes_)
            listing += "  " + note.where + ": " + (note.name.empty() ? "" : note.name + ": ") + note.text + "\n";
    }
    return listing;
}

}  // namespace qsl::sheets
