// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every stock a station may name: the user's own gLabels templates, the
// built-in stocks and the system's gLabels templates, in that order of
// precedence (the first stock of a name counts). A name that the user's own
// templates define, even as a template that cannot be used (a bad value, a
// round label), is theirs: it is never answered with another's geometry.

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
    // Reads every template file of `directories`; a bad file becomes a note.
    explicit StockCatalogue(const TemplateDirectories& directories);

    // The stock of that name (as StockKey compares names), or why there is
    // none: "unknown stock \"X\"", a shape qslprint does not print on, a
    // template with a bad value, labels off their page.
    struct Lookup {
        std::optional<Stock> stock;
        std::string problem;
    };
    Lookup Find(std::string_view name) const;

    // Find, reading no more than the name needs: the user's own templates,
    // then the built-in stocks, and the system's template files only for a
    // name that neither defines.
    static Lookup FindIn(const TemplateDirectories& directories, std::string_view name);

    // The table for --list-stocks: a line a stock (name, label size, labels
    // a page, paper, where it comes from, and why it is not used when its
    // labels lie off the page), then what was skipped and why.
    std::string Listing() const;

private:
    enum class From { BuiltIn, System, Own };
    // The user's own templates read; the system's too unless `system` is null.
    StockCatalogue(const TemplateSource& own, const TemplateSource* system, const TemplateDirectories& directories);
    // Adds what the templates of `set` give, the stocks and the names they
    // cannot give a stock for.
    void AddSet(TemplateSet& set, From from);
    void Add(const Stock& stock, From from);
    void AddUnusable(const std::string& name, std::string why, From from);

    struct Entry {
        std::optional<Stock> stock;
        From from = From::BuiltIn;
        std::string problem;  // why the name gives no stock to print on, after the name; empty when it does
    };
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t> byKey_;
    std::vector<SkippedTemplate> skipped_;
    std::vector<TemplateNote> notes_;
    std::string ownNotRead_;  // why the user's own templates were not looked at
};

}  // namespace qsl::sheets
