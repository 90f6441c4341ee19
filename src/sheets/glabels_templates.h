// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// gLabels template files, read as they are found at run time: Debian's
// glabels-data (/usr/share/libglabels-3.0/templates/*.xml) and the user's own
// (~/.config/libglabels/templates/). A file holds the templates of one or more
// products; qslprint takes the rectangular ones (round corners or not), with
// every layout, and the `equiv` entries that name another product of the same
// brand with the same geometry. Round, elliptical, CD and other shapes are
// skipped and counted. A file in the user's directory is outside input: a bad
// file or an odd value gives a note, never a failure.

#include <string>
#include <string_view>
#include <vector>

#include "sheets/stock.h"

namespace qsl::sheets {

// A problem with a file or a template, for the listing of stocks.
struct TemplateNote {
    std::string where;  // "FILE:LINE", or "FILE" for the file as a whole
    std::string text;
    std::string name;  // the product the note is about ("Avery 5160"); empty for a file
};

// A template of a shape that qslprint does not print on.
struct SkippedTemplate {
    std::string name;   // "Avery 5294"
    std::string shape;  // "round", "ellipse", "cd", ...
    std::string where;
};

// One <Template> element as read, before its paper and `equiv` are looked up.
struct TemplateEntry {
    std::string brand, part, description;
    std::string paper;                     // the paper's id ("A4"), or "Other"
    double pageWidth = 0, pageHeight = 0;  // the page of paper "Other"
    std::string equiv;                     // the part whose geometry this one shares
    std::string shape;                     // "rectangle", "round", "cd", ...; empty: no label at all
    double labelWidth = 0, labelHeight = 0, cornerRadius = 0;
    double margin = -1;  // -1: the template gives none
    std::vector<LabelLayout> layouts;
    std::string where;    // "FILE:LINE" of the element
    std::string problem;  // the first bad value met, which leaves the template out
};

// The templates and paper sizes of some files, read but not yet resolved:
// an `equiv` or a paper size may name what a later file defines.
struct TemplateSource {
    std::vector<TemplateEntry> entries;
    struct Paper {
        std::string id;
        double width = 0, height = 0;
    };
    std::vector<Paper> papers;
    std::vector<TemplateNote> notes;
};

struct TemplateSet {
    std::vector<Stock> stocks;  // in the order read; the first of a name counts
    std::vector<SkippedTemplate> skipped;
    std::vector<TemplateNote> notes;
};

// Adds the templates and paper sizes of one file's text; `where` names the
// file in notes. Not well-formed XML adds a note and nothing of the file.
void ParseTemplateXml(std::string_view xml, const std::string& where, TemplateSource& source);

// Adds every template file of `directory` (names ending in ".xml" or
// ".template", in name order). A missing directory adds nothing; one that
// cannot be read, or a file that cannot, adds a note.
void ReadTemplateDirectory(const std::string& directory, TemplateSource& source);

// Turns the entries of `source` into stocks: paper sizes looked up (A4 and
// US Letter are known without a file), `equiv` entries given their
// product's geometry, templates with a bad value noted and left out. A paper
// or product that `source` lacks is looked for in `others` too (the system's
// templates, for the user's own).
TemplateSet ResolveTemplates(const TemplateSource& source, const TemplateSource* others = nullptr);

}  // namespace qsl::sheets
