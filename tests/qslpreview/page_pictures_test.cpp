// SPDX-License-Identifier: GPL-3.0-or-later
// A page run's PDF drawn a picture a page: SVG at true size, PNG at the
// resolution asked for, a file a page; and what qslpreview refuses.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "qslpreview/browser_shot.h"
#include "qslpreview/page_pictures.h"
#include "qslpreview/preview_run.h"

namespace qsl::preview::testing {
namespace {

cairo_status_t Append(void* bytes, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PDF of `pages` A4 pages, each with a black square 1 inch wide whose
// top-left corner is 1 inch from the page's, and another 2 inches lower on
// the second page on.
std::string Pdf(int pages) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&Append, &bytes, 595.28, 841.89);
    cairo_t* cr = cairo_create(surface);
    for (int page = 0; page < pages; ++page) {
        cairo_rectangle(cr, 72, 72 + 144.0 * (page > 0 ? 1 : 0), 72, 72);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

TEST(PagePictures, EachPageIsAPictureOfItsOwnAtTrueSize) {
    StationDir dir;
    const std::string input = dir.Write("LPT1", Pdf(2));
    const std::string svg = (dir.path() / "sheet.svg").string();
    PreviewRun run = RunWith({input, "-o", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "qslpreview: 2 pages, in " + (dir.path() / "sheet-1.svg").string() + " to " +
                           (dir.path() / "sheet-2.svg").string() + "\n");
    EXPECT_FALSE(dir.Exists("sheet.svg"));
    for (const char* page : {"sheet-1.svg", "sheet-2.svg"}) {
        const std::string picture = dir.Read(page);
        EXPECT_NE(picture.find("width=\"595.28pt\" height=\"841.89pt\""), std::string::npos) << picture.substr(0, 300);
    }

    // PNG at 50 dots an inch: A4 is 414 x 585 dots, the square from dot 50
    // to 100 across and down (on page 2, 150 to 200 down).
    const std::string png = (dir.path() / "sheet.png").string();
    run = RunWith({input, "-o", png, "--dpi", "50"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<Picture> first = ReadPng((dir.path() / "sheet-1.png").string());
    const std::optional<Picture> second = ReadPng((dir.path() / "sheet-2.png").string());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width, 414);
    EXPECT_EQ(first->height, 585);
    EXPECT_GT(first->Darkness(75, 75), 200);
    EXPECT_LT(first->Darkness(75, 40), 10);
    EXPECT_LT(first->Darkness(75, 175), 10);
    EXPECT_GT(second->Darkness(75, 175), 200);

    // One page: the file -o names, or standard output.
    const std::string single = dir.Write("one.pdf", Pdf(1));
    run = RunWith({single, "-o", (dir.path() / "one.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(ReadPng((dir.path() / "one.png").string()));
    EXPECT_EQ(ReadPng((dir.path() / "one.png").string())->width, 1241) << "A4 at 150 dots an inch";
    run = RunWith({single});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("<?xml")) << run.out.substr(0, 40);
    run = RunWith({single, "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("\x89PNG"));
}

TEST(PagePictures, WhatItCannotDrawIsOneLine) {
    StationDir dir;
    const std::string two = dir.Write("two.pdf", Pdf(2));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string broken = dir.Write("broken.pdf", "%PDF-1.5\nnot a PDF at all\n");
    const std::string strip = dir.Write("LPT1", WorkedExample());
    for (const Case& c : {
             Case{{two}, 2, "qslpreview: the PDF has 2 pages: -o FILE writes them, one file a page\n"},
             Case{{two, "--label", "3x1"},
                  2,
                  "qslpreview: --label is for the strip's printer bytes; " + two + " holds a PDF of page labels\n"},
             Case{{strip, "--format", "png"},
                  2,
                  "qslpreview: PNG is drawn of a PDF's pages; the strip's printer bytes are drawn as SVG\n"},
             Case{{two, "--format", "jpeg"}, 2, "qslpreview: --format: svg or png, not jpeg\n"},
             Case{{two, "--dpi", "5"}, 2, "qslpreview: --dpi: dots an inch from 20 to 600, not 5\n"},
             Case{{two, "-o", two}, 2, "qslpreview: -o " + two + ": is the input file, not overwritten\n"},
         }) {
        const PreviewRun run = RunWith(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.err, c.err);
    }
    const PreviewRun run = RunWith({broken});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("qslpreview: not a PDF that can be read: ")) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qsl::preview::testing
