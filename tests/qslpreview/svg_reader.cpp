// SPDX-License-Identifier: GPL-3.0-or-later
#include "svg_reader.h"

#include <expat.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qsl::preview::testing {

namespace {

// Expat hands this to each callback as user data; it lives on ReadSvg's stack for the length of
// one parse.
struct ReadState {
    XML_Parser parser = nullptr;
    std::string error;  // a callback's failure: exceptions must not cross expat
    SvgDoc doc;
    // One entry for each open element above a starting 0, so back() is valid even for the root
    // element.
    std::vector<double> fontSizes{0};
    bool inText = false;
    // Collects the text of the open element, since expat may deliver it in several pieces.
    std::string textUtf8;
};

std::map<std::string, std::string> Attributes(const XML_Char** attrs) {
    std::map<std::string, std::string> out;
    // Expat passes names and values in turn, ended by a null pointer.
    for (int i = 0; attrs[i]; i += 2) out[attrs[i]] = attrs[i + 1];
    return out;
}

double Number(const std::map<std::string, std::string>& attrs, const std::string& name) {
    const auto found = attrs.find(name);
    if (found == attrs.end()) throw std::runtime_error("missing attribute " + name);
    // A value that is no number makes stod throw too, and Start catches both failures.
    return std::stod(found->second);
}

void StartElement(ReadState& state, const XML_Char* name, const XML_Char** rawAttrs) {
    const auto attrs = Attributes(rawAttrs);
    const std::string element = name;
    double fontSize = state.fontSizes.back();
    if (attrs.count("font-size")) fontSize = Number(attrs, "font-size");
    // Pushed for every element, with or without a size of its own, so that children inherit it and
    // the pop in End stays paired.
    state.fontSizes.push_back(fontSize);
    if (element == "svg") {
        double box[4];
        if (std::sscanf(attrs.at("viewBox").c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4)
            throw std::runtime_error("bad viewBox");
        state.doc.viewBox = {box[0], box[1], box[2], box[3]};
        // stod reads the leading number and ignores a unit after it, so the attribute has to be in
        // inches.
        state.doc.widthInches = std::stod(attrs.at("width"));
        state.doc.heightInches = std::stod(attrs.at("height"));
    } else if (element == "rect" && attrs.count("class") && attrs.at("class") == "label") {
        state.doc.labels.push_back(
            {Number(attrs, "x"), Number(attrs, "y"), Number(attrs, "width"), Number(attrs, "height")});
    } else if (element == "text") {
        SvgText text;
        text.x = Number(attrs, "x");
        text.y = Number(attrs, "y");
        text.textLength = Number(attrs, "textLength");
        text.fontSize = fontSize;
        // Taken from the element itself: unlike the font size, a weight set on a parent is not
        // seen.
        text.weight = attrs.count("font-weight") ? attrs.at("font-weight") : "";
        state.doc.texts.push_back(text);
        state.inText = true;
        state.textUtf8.clear();
    }
}

void Start(void* data, const XML_Char* name, const XML_Char** rawAttrs) {
    auto& state = *static_cast<ReadState*>(data);
    if (!state.error.empty()) return;
    try {
        StartElement(state, name, rawAttrs);
    } catch (const std::exception& failure) {
        state.error = failure.what();
        // XML_FALSE ends the parse for good, and XML_Parse then reports an error to ReadSvg.
        XML_StopParser(state.parser, XML_FALSE);
    }
}

void End(void* data, const XML_Char* name) {
    auto& state = *static_cast<ReadState*>(data);
    // Expat may still call this after the parser is stopped, and the element that failed may have
    // pushed no font size to pop.
    if (!state.error.empty()) return;
    state.fontSizes.pop_back();
    if (std::string(name) == "text") {
        // Decoded only now, when the pieces are joined: a piece alone need not be the whole text.
        state.doc.texts.back().text = U32(state.textUtf8);
        state.inText = false;
    }
}

void Characters(void* data, const XML_Char* chars, int length) {
    auto& state = *static_cast<ReadState*>(data);
    if (state.inText) state.textUtf8.append(chars, static_cast<std::size_t>(length));
}

}  // namespace

std::u32string U32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The mask strips the length bits from the lead byte. For E2 96 93, extra is 2 and the
        // mask 0x0F, which leaves 2; six bits from each following byte make 0x96 and then 0x2593.
        // The input must be whole UTF-8 sequences.
        char32_t glyph = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) glyph = (glyph << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(glyph);
        i += 1 + extra;
    }
    return out;
}

std::map<int, SvgLine> SvgDoc::Lines() const {
    std::map<int, SvgLine> lines;
    for (const SvgText& text : texts) {
        const int number = static_cast<int>(std::lround((text.y - 9.0) / 12.0));
        SvgLine& line = lines[number];
        // The first text sets the line's origin and advance; later ones are placed in its columns.
        if (line.text.empty()) {
            line.x = text.x;
            line.advance = text.Advance();
            line.fontSize = text.fontSize;
        }
        // With an advance of 4.2, a text 42 points to the right starts in column 10, and the gap
        // before it is filled with blanks.
        const auto column = static_cast<std::size_t>(std::lround((text.x - line.x) / line.advance));
        if (line.text.size() < column) line.text.resize(column, U' ');
        // Overprinted columns keep the text that comes last in the document.
        line.text.replace(column, text.text.size(), text.text);
    }
    return lines;
}

SvgDoc ReadSvg(const std::string& svg) {
    ReadState state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Characters);
    std::string error;
    // The final 1 marks the end of input, so a document cut short is an error too. A callback's
    // own message comes first, as expat would report just that parsing was aborted.
    if (XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_ERROR)
        error = !state.error.empty() ? state.error
                                     : std::string("XML error: ") + XML_ErrorString(XML_GetErrorCode(parser)) +
                                           " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
    // Freed before the throw so that it does not leak, and after the message is built, which still
    // asks the parser for its line.
    XML_ParserFree(parser);
    if (!error.empty()) throw std::runtime_error(error);
    return state.doc;
}

}  // namespace qsl::preview::testing
