// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/label_design.h"

#include "text/ascii.h"

namespace qsl::sheets {

std::optional<Layout> ParseLayout(std::string_view text) {
    const std::string name = AsciiUpper(text);
    if (name == "LINES") return Layout::Lines;
    if (name == "TABLE") return Layout::Table;
    return std::nullopt;
}

std::optional<LabelFields> ParseFields(std::string_view text, std::string& unknown) {
    LabelFields fields;
    while (true) {
        // Without a comma left, `comma` is npos and substr takes the whole rest as the last name.
        const std::size_t comma = text.find(',');
        const std::string_view name = TrimBlanks(text.substr(0, comma));
        bool known = false;
        for (const FieldName& field : kFieldNames)
            if (AsciiUpper(field.name) == AsciiUpper(name)) {
                // A name given twice sets the same flag again, so duplicates are accepted.
                fields.*field.chosen = true;
                known = true;
            }
        // An empty name matches no field: "band," sets band, then finds the empty rest after the
        // comma and gives nothing, with `unknown` empty.
        if (!known) {
            unknown = std::string(name);
            return std::nullopt;
        }
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace qsl::sheets
