// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page library's door: one function, found with dlsym, that gives a
// table of what the library does. The library holds everything that needs
// cairo, pango, fontconfig or expat (the gLabels templates and the PDF), so
// that a program that prints on the strip never loads any of them.
//
// Both sides are built from one tree, so the table speaks in the tree's own
// types; no exception crosses it: each function catches what it raises and
// returns false with the message in `error`.

#include <string>
#include <string_view>

#include "sheets/page_run.h"

namespace qsl::sheets {

struct SheetsModule {
    const char* version;  // the project version the library was built as
    bool (*findStock)(std::string_view name, const TemplateDirectories& directories, Stock& stock, std::string& error);
    bool (*listStocks)(const TemplateDirectories& directories, std::string& listing, std::string& error);
    // Texts in UTF-8.
    // The PDF goes to `pdf` as its pages are made.
    bool (*drawLabels)(const PagePlacement& placement, const LabelSource& labels, const PdfSink& pdf,
                       PageReport& report, std::string& error);
    bool (*drawOutline)(const OutlineRun& run, std::string& pdf, std::string& error);
    bool (*requireFont)(const std::string& family, std::string& error);
};

// The name of the function `const SheetsModule* qsl_sheets_module()`.
inline constexpr const char* kSheetsModuleEntry = "qsl_sheets_module";

}  // namespace qsl::sheets
