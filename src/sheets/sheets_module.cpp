// SPDX-License-Identifier: GPL-3.0-or-later
// The page library's table: the catalogue of stocks and the PDF writer
// behind SheetsModule, each call's failure turned into its message.

#include "sheets/sheets_module.h"

#include <exception>
#include <stdexcept>

#include "build_info.h"
#include "sheets/page_drawing.h"
#include "sheets/stock_catalogue.h"

namespace qsl::sheets {

namespace {

// Runs `action`; false, with the message, when it throws.
template <typename Action>
bool Guarded(std::string& error, Action action) {
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        // Something thrown that is not a std::exception carries no text, so the caller gets a
        // fixed message and still sees false.
        error = "the page library failed";
    }
    return false;
}

bool FindStock(std::string_view name, const TemplateDirectories& directories, Stock& stock, std::string& error) {
    return Guarded(error, [&] {
        const StockCatalogue::Lookup found = StockCatalogue::FindIn(directories, name);
        // Thrown only to reach Guarded, which puts `problem` into `error`; `stock` is assigned
        // after this check, so a failed lookup leaves the caller's value as it was.
        if (!found.stock) throw std::runtime_error(found.problem);
        stock = *found.stock;
    });
}

bool ListStocks(const TemplateDirectories& directories, std::string& listing, std::string& error) {
    return Guarded(error, [&] { listing = StockCatalogue(directories).Listing(); });
}

bool DrawLabels(const PagePlacement& placement, const LabelSource& labels, const PdfSink& pdf, PageReport& report,
                std::string& error) {
    // `report` is set only once the drawing has returned, whereas pieces already handed to `pdf`
    // before a failure stay with the caller.
    return Guarded(error, [&] { report = DrawLabelPages(placement, labels, pdf); });
}

bool DrawOutline(const OutlineRun& run, std::string& pdf, std::string& error) {
    return Guarded(error, [&] { pdf = DrawOutlinePage(run); });
}

bool RequireFont(const std::string& family, std::string& error) {
    return Guarded(error, [&] { RequireInstalledFont(family); });
}

// Filled by position, so the order must follow the fields of SheetsModule. SheetsLibrary compares
// the version before it calls through any of the pointers.
constexpr SheetsModule kModule = {build::kVersion, &FindStock, &ListStocks, &DrawLabels, &DrawOutline, &RequireFont};

}  // namespace

}  // namespace qsl::sheets

// C linkage keeps the name unmangled, as dlsym looks it up by the text in kSheetsModuleEntry: the
// two must change together.
extern "C" __attribute__((visibility("default"))) const qsl::sheets::SheetsModule* qsl_sheets_module() {
    return &qsl::sheets::kModule;
}
