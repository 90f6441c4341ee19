// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/station_pages.h"

#include <tuple>
#include <utility>

#include "files/failure.h"

namespace qsl::sheets {

// Turns a station's settings, with whatever one run gives in their place, into a setup from which
// page runs and outline pages are made. Prepare reads the settings anew, picks the stock and, for
// pages, sets the design, turns a portrait roll and checks offsets and font. A strip stock returns
// before those page steps.
PagePlacement StationSetup::PlacementOf(int startPosition) const {
    return {stock, startPosition, offsetXMm, offsetYMm, font};
}

PageRun StationSetup::RunOf(std::vector<PageLabel> labels, int startPosition) const {
    PageRun run;
    static_cast<PagePlacement&>(run) = PlacementOf(startPosition);
    run.labels = std::move(labels);
    return run;
}

OutlineRun StationSetup::Outline() const { return {stock, offsetXMm, offsetYMm, font}; }

StationPages::StationPages(std::string directory, TemplateDirectories templates, std::string library)
    : directory_(std::move(directory)), templates_(std::move(templates)), libraryFile_(std::move(library)) {}

const SheetsLibrary& StationPages::library() {
    // When the load throws, the optional stays empty, so the next call tries again.
    if (!library_) library_.emplace(libraryFile_.c_str());
    return *library_;
}

StationSetup StationPages::Prepare(std::optional<std::string_view> stock, std::optional<Offsets> offsets,
                                   std::optional<Layout> layout) {
    StationSettings settings = LoadStationSettings(directory_);
    StationSetup setup;
    std::tie(setup.offsetXMm, setup.offsetYMm) = offsets.value_or(Offsets{settings.offsetXMm, settings.offsetYMm});
    setup.font = settings.font;
    // Compared by address and before library() is called, so that naming the strip needs no page
    // library.
    if (stock) {
        // A name given for this run stands for itself, not for a line of the settings.
        if (FindBuiltInStock(*stock) == &StripStock()) {
            setup.stock = StripStock();
            return setup;
        }
        setup.stock = library().FindStock(*stock, templates_);
    } else {
        if (UsesStrip(settings)) {
            setup.stock = StripStock();
            return setup;
        }
        setup.stock = FindStationStock(library(), settings, templates_);
    }
    if (setup.stock.kind == StockKind::Strip) return setup;
    // The run's layout wins over the settings', and the table stands when neither names one.
    setup.design = {layout.value_or(settings.layout.value_or(Layout::Table)), settings.fields};
    // Turned before the offset check, which has to judge the page as it will be printed.
    if (setup.stock.kind == StockKind::Roll && settings.roll == RollPage::Portrait) {
        TurnPage(setup.stock);
        setup.stock.textTurned = true;
    }
    if (const std::string problem = OffsetProblem(setup.stock, setup.offsetXMm, setup.offsetYMm); !problem.empty())
        throw Failure(offsets ? problem : OffsetLineProblem(settings, problem));
    try {
        // The library is already loaded by the stock lookup above, so a failure caught here is
        // about the font.
        library().RequireFont(setup.font);
    } catch (const Failure& failure) {
        throw Failure(FontLineProblem(settings, failure.what()));
    }
    return setup;
}

}  // namespace qsl::sheets
