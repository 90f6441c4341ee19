// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A product's geometry as gLabels' own template files give it, read at run
// time from Debian's glabels-data, to hold a PDF's words against: a reader of
// the tests' own, apart from the page library's, so that a fault in the one
// is not hidden by the same fault in the other. Only what the tests ask of
// it: a rectangular label's size, its first layout, the page of paper
// "Other" (a roll's) or the paper's id.

#include <expat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qsl::test {

inline constexpr const char* kGlabelsTemplates = "/usr/share/libglabels-3.0/templates";

struct GlabelsGeometry {
    std::string paper;                     // "A4", "US-Letter", "Other"
    double pageWidth = 0, pageHeight = 0;  // points, for paper "Other"
    double labelWidth = 0, labelHeight = 0;
    int nx = 1, ny = 1;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
};

// A length as gLabels writes it ("36mm", "82pt", "1.5in", "255"), in points.
inline double GlabelsLength(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    const std::string unit = end;
    if (unit == "mm") return number * 72 / 25.4;
    if (unit == "cm") return number * 720 / 25.4;
    if (unit == "in") return number * 72;
    if (unit == "pc") return number * 12;
    return number;
}

// The geometry of `brand` `part` (not an equiv) in the system's template
// files; nothing when glabels-data is not installed or has no such product.
inline std::optional<GlabelsGeometry> FindGlabelsGeometry(const std::string& brand, const std::string& part) {
    struct Reader {
        std::string brand, part;
        std::optional<GlabelsGeometry> found;
        bool inProduct = false, done = false;
        static std::string Attribute(const XML_Char** attributes, const std::string& name) {
            for (; attributes[0] != nullptr; attributes += 2)
                if (name == attributes[0]) return attributes[1];
            return {};
        }
        static void Start(void* self, const XML_Char* element, const XML_Char** attributes) {
            Reader& reader = *static_cast<Reader*>(self);
            const std::string name = element;
            if (reader.done) return;
            if (name == "Template") {
                reader.inProduct = Attribute(attributes, "brand") == reader.brand &&
                                   Attribute(attributes, "part") == reader.part &&
                                   Attribute(attributes, "equiv").empty();
                if (!reader.inProduct) return;
                GlabelsGeometry geometry;
                geometry.paper = Attribute(attributes, "size");
                geometry.pageWidth = GlabelsLength(Attribute(attributes, "width"));
                geometry.pageHeight = GlabelsLength(Attribute(attributes, "height"));
                reader.found = geometry;
            } else if (reader.inProduct && name == "Label-rectangle") {
                reader.found->labelWidth = GlabelsLength(Attribute(attributes, "width"));
                reader.found->labelHeight = GlabelsLength(Attribute(attributes, "height"));
            } else if (reader.inProduct && name == "Layout") {
                GlabelsGeometry& geometry = *reader.found;
                const auto count = [&](const char* key) {
                    const std::string text = Attribute(attributes, key);
                    return text.empty() ? 1 : std::atoi(text.c_str());
                };
                geometry.nx = count("nx");
                geometry.ny = count("ny");
                geometry.x0 = GlabelsLength(Attribute(attributes, "x0"));
                geometry.y0 = GlabelsLength(Attribute(attributes, "y0"));
                geometry.dx = GlabelsLength(Attribute(attributes, "dx"));
                geometry.dy = GlabelsLength(Attribute(attributes, "dy"));
                reader.done = true;  // the first layout is enough
            }
        }
        static void End(void*, const XML_Char*) {}
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kGlabelsTemplates, error)) {
        if (entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (xml.find("part=\"" + part + "\"") == std::string::npos) continue;
        Reader reader{brand, part, std::nullopt};
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &reader);
        XML_SetElementHandler(parser, &Reader::Start, &Reader::End);
        XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1);
        XML_ParserFree(parser);
        if (reader.found) return reader.found;
    }
    return std::nullopt;
}

}  // namespace qsl::test
