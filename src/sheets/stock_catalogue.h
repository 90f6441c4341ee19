// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every stock a station may name: the user's own gLabels templates, the
// built-in stocks and the system's gLabels templates, in that order of
// precedence (the first stock of a name counts).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/glabels_templates.h"
#include "sheets/page_run.h"

namespace qsl::sheets {

class StockCatalogue {
public:
    // Reads the template files of `directories`; a bad file becomes a note.
    explicit StockCatalogue(const TemplateDirectories& directories);

    // The stock of that name (as StockKey compares names), or why there is
    // none: "unknown stock \"X\"", a shape qslprint does not print on, a
    // template with a bad value.
    struct Lookup {
        std::optional<Stock> stock;
        std::string problem;
    };
    Lookup Find(std::string_view name) const;

    // The table for --list-stocks: a line a stock (name, label size, labels
    // a page, paper, where it comes from), then what was skipped and why.
    std::string Listing() const;

private:
    enum class From { BuiltIn, System, Own };
    void Add(const Stock& stock, From from);

    struct Entry {
        Stock stock;
        From from;
    };
    std::vector<Entry> stocks_;
    std::map<std::string, std::size_t> byKey_;
    std::map<std::string, std::string> unusable_;  // key -> why the template of that name is not used, after the name
    std::vector<SkippedTemplate> skipped_;
    std::vector<TemplateNote> notes_;
};

}  // namespace qsl::sheets
