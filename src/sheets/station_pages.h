// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a station prints its labels at the moment of a run: its settings,
// read anew for each run (an offset changed after an outline page is in
// force at the next one), and for a page stock the page library, loaded at
// the first page run and kept, and the stock. A station on the strip never
// loads the library.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheets/label_design.h"
#include "sheets/page_run.h"
#include "sheets/sheets_library.h"
#include "sheets/station_settings.h"

namespace qsl::sheets {

// The labels of a run, and where the settings put them.
struct StationSetup {
    Stock stock;  // the strip unless the settings name another
    double offsetXMm = 0, offsetYMm = 0;
    std::string font = kDefaultFont;
    // How the labels are laid out: on the strip its six lines, on pages the
    // settings' layout (the table unless they say otherwise) and fields.
    LabelDesign design{};

    // A run on this stock from `startPosition`, at the offsets, in the font.
    PagePlacement PlacementOf(int startPosition) const;
    // The run of `labels` placed so.
    PageRun RunOf(std::vector<PageLabel> labels, int startPosition) const;
    // The outline page of this stock at the offsets.
    OutlineRun Outline() const;
};

class StationPages {
public:
    // `directory` is the station directory; `library` the page library's
    // file (sheets_library.h).
    explicit StationPages(std::string directory, TemplateDirectories templates = DefaultTemplateDirectories(),
                          std::string library = kSheetsLibraryName);

    // The station's setup as its settings stand now, with `stock` (a name,
    // as --stock gives it) in place of theirs when given; a roll's page
    // turned as `roll` says. Throws Failure with the settings' file and line
    // ("qslprint.conf:2: unknown key \"stok\"", an offset that moves a
    // label's text off the page, a font that is not installed), the
    // library's message when it cannot be loaded, or "unknown stock \"X\""
    // for a `stock` that names none. `offsets` (mm right and down, as
    // --offset gives them) stand in place of the settings' when given, and
    // so does `layout` (as --layout gives it) on pages.
    using Offsets = std::pair<double, double>;
    StationSetup Prepare(std::optional<std::string_view> stock = std::nullopt,
                         std::optional<Offsets> offsets = std::nullopt, std::optional<Layout> layout = std::nullopt);

    // The page library: loaded by the first Prepare that needed it.
    const SheetsLibrary& library();

    const std::string& directory() const { return directory_; }
    const TemplateDirectories& templates() const { return templates_; }

private:
    std::string directory_;
    TemplateDirectories templates_;
    std::string libraryFile_;
    std::optional<SheetsLibrary> library_;
};

}  // namespace qsl::sheets
