// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the reader of gLabels template files, as a file
// of the user's template directory, and resolves what it read. Nothing
// crashes or hangs, and every stock it gives can be printed on: a page and a
// label of a size, at least one label a page and not too many, a margin and
// corners within the label.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sheets/glabels_templates.h"

using qsl::fuzz::Require;

namespace {

bool Length(double value) { return std::isfinite(value) && value > 0 && value <= qsl::sheets::Mm(2000); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qsl::sheets::TemplateSource source;
    qsl::sheets::ParseTemplateXml(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml", source);
    const qsl::sheets::TemplateSet set = qsl::sheets::ResolveTemplates(source);
    for (const qsl::sheets::Stock& stock : set.stocks) {
        Require(Length(stock.pageWidth) && Length(stock.pageHeight), "a page of a size");
        Require(Length(stock.labelWidth) && Length(stock.labelHeight), "a label of a size");
        const int labels = qsl::sheets::LabelsPerPage(stock);
        Require(labels >= 1 && labels <= 10000, "a label a page at least, and not too many");
        const double half = std::min(stock.labelWidth, stock.labelHeight) / 2;
        Require(stock.margin >= 0 && stock.margin <= half, "the margin within the label");
        Require(stock.cornerRadius >= 0 && stock.cornerRadius <= half, "the corners within the label");
        for (int position = 1; position <= labels; ++position) {
            const qsl::sheets::Box box = qsl::sheets::LabelBox(stock, position);
            Require(std::isfinite(box.x) && std::isfinite(box.y), "every label somewhere");
        }
    }
    return 0;
}
