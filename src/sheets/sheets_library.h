// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page library as the programs see it: loaded at the first page run, not
// at the start, so that a station that prints on the strip never maps cairo,
// pango, fontconfig or expat. The library is found through the program's run
// path: a private directory of the install (lib/<triplet>/qslprint), or the
// build tree's for a program built there (see qsl_use_sheets_library in
// src/sheets/CMakeLists.txt).

#include <string>
#include <string_view>

#include "sheets/page_run.h"
#include "sheets/sheets_module.h"
#include "sheets/station_settings.h"

namespace qsl::sheets {

inline constexpr const char* kSheetsLibraryName = "libqslsheets.so";

// Where the system's gLabels templates are (Debian's glabels-data).
inline constexpr const char* kSystemTemplateDirectory = "/usr/share/libglabels-3.0/templates";

class SheetsLibrary {
public:
    // Loads the library `file` (a name alone is looked for along the run
    // path). It stays loaded for the rest of the run. Throws Failure when it
    // cannot be loaded or is of another version of qslprint.
    explicit SheetsLibrary(const char* file = kSheetsLibraryName);

    // The stock of that name. Throws Failure with the reason when there is
    // none ("unknown stock \"X\"", a round label, a bad template).
    Stock FindStock(std::string_view name, const TemplateDirectories& directories) const;

    // The table of --list-stocks, every line ended by '\n'.
    std::string ListStocks(const TemplateDirectories& directories) const;

    // The labels of `labels` as a PDF, written to `pdf` as its pages are
    // made. Throws Failure as DrawLabelPages (sheets/page_drawing.h) does.
    PageReport DrawLabels(const PagePlacement& placement, const LabelSource& labels, const PdfSink& pdf) const;
    // The run's labels as a PDF, in `pdf`.
    PageReport DrawLabels(const PageRun& run, std::string& pdf) const;

    // The outline page of the alignment test.
    std::string DrawOutline(const OutlineRun& run) const;

    // Throws Failure("the font \"X\" is not installed") unless fontconfig
    // has the family `family` itself, not another in its place.
    void RequireFont(const std::string& family) const;

private:
    const SheetsModule* module_;
};

// The stock that the station's settings name. Throws Failure with the
// settings' file and line: "qslprint.conf:2: unknown stock \"X\"".
Stock FindStationStock(const SheetsLibrary& library, const StationSettings& settings,
                       const TemplateDirectories& directories);

// The user's templates (~/.config/libglabels/templates, or under
// $XDG_CONFIG_HOME) and the system's.
TemplateDirectories DefaultTemplateDirectories();

}  // namespace qsl::sheets
