// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/station_pages.h"

#include <utility>

namespace qsl::sheets {

PageRun StationSetup::RunOf(std::vector<PageLabel> labels, int startPosition) const {
    PageRun run;
    run.stock = stock;
    run.startPosition = startPosition;
    run.offsetXMm = offsetXMm;
    run.offsetYMm = offsetYMm;
    run.font = font;
    run.labels = std::move(labels);
    return run;
}

OutlineRun StationSetup::Outline() const { return {stock, offsetXMm, offsetYMm, font}; }

StationPages::StationPages(std::string directory, TemplateDirectories templates, std::string library)
    : directory_(std::move(directory)), templates_(std::move(templates)), libraryFile_(std::move(library)) {}

const SheetsLibrary& StationPages::library() {
    if (!library_) library_.emplace(libraryFile_.c_str());
    return *library_;
}

StationSetup StationPages::Prepare(std::optional<std::string_view> stock) {
    StationSettings settings = LoadStationSettings(directory_);
    StationSetup setup;
    setup.offsetXMm = settings.offsetXMm;
    setup.offsetYMm = settings.offsetYMm;
    setup.font = settings.font;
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
    return setup;
}

}  // namespace qsl::sheets
