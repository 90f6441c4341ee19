// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PDF read back with poppler's tools, as a user's printer would see it:
// the pages and their sizes (pdftotext -bbox-layout gives every word's box in
// points from the page's top-left corner), and the fonts (pdffonts).

#include <expat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace qsl::test {

struct PdfWord {
    int page = 0;  // 0-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

struct PdfPageSize {
    double width = 0, height = 0;
};

struct PdfText {
    std::vector<PdfPageSize> pages;
    std::vector<PdfWord> words;

    // The words with this text, in reading order.
    std::vector<PdfWord> Find(const std::string& text) const {
        std::vector<PdfWord> found;
        for (const PdfWord& word : words)
            if (word.text == text) found.push_back(word);
        return found;
    }
};

// A PDF written to a temporary file for the tools, removed again at the end.
class PdfFile {
public:
    explicit PdfFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qsl-pdf-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~PdfFile() { std::filesystem::remove(path_); }
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The words and pages of the PDF `bytes`, by pdftotext -bbox-layout.
inline PdfText ReadPdfText(const std::string& bytes) {
    PdfFile file(bytes);
    const CommandResult result = RunCommand({"/usr/bin/pdftotext", "-bbox-layout", file.path(), "-"});
    if (result.status != 0) throw std::runtime_error("pdftotext failed: " + result.err);

    struct Reader {
        PdfText text;
        bool inWord = false;
        static double Number(const XML_Char** attributes, const std::string& name) {
            for (; attributes[0] != nullptr; attributes += 2)
                if (name == attributes[0]) return std::strtod(attributes[1], nullptr);
            return 0;
        }
        static void Start(void* self, const XML_Char* name, const XML_Char** attributes) {
            Reader& reader = *static_cast<Reader*>(self);
            const std::string element = name;
            if (element == "page") {
                reader.text.pages.push_back({Number(attributes, "width"), Number(attributes, "height")});
            } else if (element == "word") {
                reader.inWord = true;
                reader.text.words.push_back({static_cast<int>(reader.text.pages.size()) - 1, Number(attributes, "xMin"),
                                             Number(attributes, "yMin"), Number(attributes, "xMax"),
                                             Number(attributes, "yMax"), ""});
            }
        }
        static void End(void* self, const XML_Char*) { static_cast<Reader*>(self)->inWord = false; }
        static void Characters(void* self, const XML_Char* text, int length) {
            Reader& reader = *static_cast<Reader*>(self);
            if (reader.inWord) reader.text.words.back().text.append(text, static_cast<std::size_t>(length));
        }
    } reader;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, &Reader::Start, &Reader::End);
    XML_SetCharacterDataHandler(parser, &Reader::Characters);
    const bool parsed = XML_Parse(parser, result.out.data(), static_cast<int>(result.out.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) throw std::runtime_error("pdftotext wrote no well-formed XHTML");
    return reader.text;
}

// What pdffonts says of the PDF `bytes`: a line a font.
inline std::string PdfFonts(const std::string& bytes) {
    PdfFile file(bytes);
    return RunCommand({"/usr/bin/pdffonts", file.path()}).out;
}

// What pdfinfo says of the PDF `bytes`.
inline std::string PdfInfo(const std::string& bytes) {
    PdfFile file(bytes);
    return RunCommand({"/usr/bin/pdfinfo", file.path()}).out;
}

// The number of pages that pdfinfo counts in the PDF `bytes`; 0 when it
// reads none.
inline int PdfPages(const std::string& bytes) {
    const std::string info = PdfInfo(bytes);
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

}  // namespace qsl::test
