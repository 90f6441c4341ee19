// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock_catalogue.h"

#include <cmath>
#include <cstdio>

namespace qsl::sheets {

namespace {

// `value` with at most `decimals` decimals and no trailing zeros: 63.5, 1.
std::string Number(double value, int decimals) {
    char text[32];
    // Rounding hides the traces of the conversion to points and back. With one decimal, 70 mm is
    // first "70.0", then "70".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    // Without a point the zeros belong to the number, and stripping them would make 100 into 1.
    // With one, the loop stops at the point at the latest.
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number;
}

// The label's size as the maker gives it: inches on American paper,
// millimetres elsewhere.
std::string LabelSize(const Stock& stock) {
    // Goes by the start of the paper's name, so a roll, which has none, is given in millimetres.
    // Three decimals keep the 5160's width whole: "2.625 x 1 in".
    if (stock.paper.rfind("US", 0) == 0)
        return Number(stock.labelWidth / kPointsPerInch, 3) + " x " + Number(stock.labelHeight / kPointsPerInch, 3) +
               " in";
    return Number(stock.labelWidth / kPointsPerMm, 1) + " x " + Number(stock.labelHeight / kPointsPerMm, 1) + " mm";
}

std::string Padded(std::string text, std::size_t width) {
    // A text longer than the column is not cut; it pushes the rest of its line to the right. The
    // blank added below keeps the columns apart even then.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

// "a round label", for a shape of gLabels' that qslprint skips.
std::string ShapeText(const std::string& shape) {
    if (shape == "round") return "a round label";
    if (shape == "ellipse") return "an elliptical label";
    if (shape == "cd") return "a CD label";
    return "a label of shape \"" + shape + "\"";
}

}  // namespace

StockCatalogue::StockCatalogue(const TemplateDirectories& directories) {
    TemplateSource own, system;
    for (const std::string& directory : directories.user) ReadTemplateDirectory(directory, own);
    for (const std::string& directory : directories.system) ReadTemplateDirectory(directory, system);
    // The user's templates are resolved with the system's at hand, but the system's without the
    // user's.
    TemplateSet ownSet = ResolveTemplates(own, &system);
    TemplateSet systemSet = ResolveTemplates(system);

    // The order decides who wins, since Add keeps the first stock of a key: the strip, the user's
    // own, the built-in ones, then the system's. So a user's "Avery L7160" replaces the built-in
    // one, but no template can take the name "strip".
    Add(StripStock(), From::BuiltIn);
    for (const Stock& stock : ownSet.stocks) Add(stock, From::Own);
    for (const Stock& stock : BuiltInStocks()) Add(stock, From::BuiltIn);
    for (const Stock& stock : systemSet.stocks) Add(stock, From::System);
    for (TemplateSet* set : {&ownSet, &systemSet}) {
        for (TemplateNote& note : set->notes) {
            // The texts start with ": " or " is " because Find puts the name as typed in front.
            // They are made before the note is moved away below, which may leave its strings
            // empty.
            if (!note.name.empty()) unusable_.emplace(StockKey(note.name), ": " + note.text + " (" + note.where + ")");
            notes_.push_back(std::move(note));
        }
        for (SkippedTemplate& skipped : set->skipped) {
            unusable_.emplace(StockKey(skipped.name),
                              " is " + ShapeText(skipped.shape) + "; qslprint prints on rectangular labels only");
            skipped_.push_back(std::move(skipped));
        }
    }
}

void StockCatalogue::Add(const Stock& stock, From from) {
    // The size before the push is the index the new entry will have. An index stays right when the
    // vector grows and moves its entries, as a pointer would not. For a key already there, nothing
    // is added.
    if (!byKey_.emplace(StockKey(StockName(stock)), stocks_.size()).second) return;
    stocks_.push_back({stock, from});
}

StockCatalogue::Lookup StockCatalogue::Find(std::string_view name) const {
    const std::string key = StockKey(name);
    // Usable stocks come first, so a name that is also in unusable_, say from a bad template for a
    // built-in stock, is still found.
    if (const auto found = byKey_.find(key); found != byKey_.end()) return {stocks_[found->second].stock, ""};
    if (const auto unusable = unusable_.find(key); unusable != unusable_.end())
        return {std::nullopt, std::string(name) + unusable->second};
    return {std::nullopt, "unknown stock \"" + std::string(name) + "\""};
}

std::string StockCatalogue::Listing() const {
    // The width of the heading "Stock", the least the column can have.
    std::size_t nameWidth = 5;
    for (const Entry& entry : stocks_) nameWidth = std::max(nameWidth, StockName(entry.stock).size());
    std::string listing =
        Padded("Stock", nameWidth) + Padded("Label", 20) + Padded("A page", 6) + Padded("Paper", 12) + "From\n";
    for (const Entry& entry : stocks_) {
        const Stock& stock = entry.stock;
        const char* from = entry.from == From::BuiltIn ? "built in" : entry.from == From::Own ? "own" : "gLabels";
        std::string size, count, paper;
        switch (stock.kind) {
            case StockKind::Strip: size = "ESC/P strip", count = "-"; break;
            case StockKind::Roll: size = LabelSize(stock), count = "roll"; break;
            case StockKind::Sheet:
                size = LabelSize(stock);
                count = std::to_string(LabelsPerPage(stock));
                paper = stock.paper.empty() ? Number(stock.pageWidth / kPointsPerMm, 1) + " x " +
                                                  Number(stock.pageHeight / kPointsPerMm, 1) + " mm"
                                            : stock.paper;
                break;
        }
        // The count is set to the right in six places, the width of "A page": "21" gets four
        // blanks before it.
        std::string line = Padded(StockName(stock), nameWidth) + Padded(size, 20) +
                           std::string(count.size() < 6 ? 6 - count.size() : 0, ' ') + count + " " + Padded(paper, 12) +
                           from;
        listing += line + "\n";
    }
    if (!skipped_.empty()) {
        // A std::map keeps the shapes sorted by name, so the counts come in a steady order, such
        // as "2 cd, 5 round".
        std::map<std::string, int> shapes;
        for (const SkippedTemplate& skipped : skipped_) ++shapes[skipped.shape];
        std::string counts;
        for (const auto& [shape, count] : shapes)
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + shape;
        listing += "\nNot listed: " + std::to_string(skipped_.size()) + " gLabels templates of other shapes (" +
                   counts + "); qslprint prints on rectangular labels only.\n";
    }
    if (!notes_.empty()) {
        listing += "\nNotes on the template files:\n";
        for (const TemplateNote& note : notes_)
            listing += "  " + note.where + ": " + (note.name.empty() ? "" : note.name + ": ") + note.text + "\n";
    }
    return listing;
}

}  // namespace qsl::sheets
