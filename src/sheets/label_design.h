// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a page label is laid out, and the fields a ham chooses to show on it:
// qslprint.conf's `layout` and `fields` keys and qsladif's --layout. The
// strip always prints its six lines.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qsl::sheets {

enum class Layout {
    Lines,  // the strip's six lines, as the strip prints them
    Table,  // the callsign large, the contact as a row of a table, the closing and the signature
};

// "lines" or "table"; nothing for any other text.
std::optional<Layout> ParseLayout(std::string_view text);

// The fields chosen for the table layout, each off by default.
struct LabelFields {
    bool band = false;          // the band in place of MHz
    bool via = false;           // "via K1ABC": the worked station's QSL manager (QSL_VIA)
    bool myGrid = false;        // the station's own grid (MY_GRIDSQUARE)
    bool mySota = false;        // MY_SOTA_REF
    bool myPota = false;        // MY_POTA_REF
    bool myIota = false;        // MY_IOTA
    bool myWwff = false;        // MY_WWFF_REF
    bool grid = false;          // the worked station's grid (GRIDSQUARE)
    bool satellite = false;     // the satellite (SAT_NAME; PROP_MODE SAT)
    bool message = false;       // the QSL message (QSLMSG)
    bool operatorCall = false;  // the operator beside the own callsign when they differ (OPERATOR)
    bool rig = false;           // the strip's rig line, "Rig - ", the rig and the antenna
    bool slashedZero = false;   // Ø for the digit zero in callsigns
};

// Each field's name as the settings give it.
struct FieldName {
    std::string_view name;
    bool LabelFields::*chosen;
};
inline constexpr std::array<FieldName, 13> kFieldNames = {{
    {"band", &LabelFields::band},
    {"via", &LabelFields::via},
    {"my-grid", &LabelFields::myGrid},
    {"my-sota", &LabelFields::mySota},
    {"my-pota", &LabelFields::myPota},
    {"my-iota", &LabelFields::myIota},
    {"my-wwff", &LabelFields::myWwff},
    {"grid", &LabelFields::grid},
    {"satellite", &LabelFields::satellite},
    {"qslmsg", &LabelFields::message},
    {"operator", &LabelFields::operatorCall},
    {"rig", &LabelFields::rig},
    {"slashed-zero", &LabelFields::slashedZero},
}};

// The fields of a list of names by commas ("band, grid"), in any case. Puts
// the first name that is none of kFieldNames into `unknown` and gives
// nothing.
std::optional<LabelFields> ParseFields(std::string_view text, std::string& unknown);

// What a page label of a run shows, and how.
struct LabelDesign {
    Layout layout = Layout::Lines;
    LabelFields fields{};
};

}  // namespace qsl::sheets
