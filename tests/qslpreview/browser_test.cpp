// SPDX-License-Identifier: GPL-3.0-or-later
// The SVG as a real browser draws it: ink where the printed lines are, none
// where the paper is bare. Set QSL_PREVIEW_DOCS_PNG to a path to keep a
// picture of the worked example for the documentation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "browser_shot.h"
#include "preview_run.h"
#include "svg_reader.h"

namespace qsl::preview::testing {
namespace {

// Where ink lies in a band of the picture: the leftmost and rightmost
// columns with a dark pixel, in SVG points.
struct Ink {
    bool any = false;
    double left = 0, right = 0;
};

class BrowserView {
public:
    BrowserView(const Picture& picture, const SvgBox& viewBox, double scale)
        : picture_(picture), viewBox_(viewBox), pixelsPerPoint_(scale * 96.0 / 72.0) {}

    Ink InkIn(double left, double top, double right, double bottom, int darkness = 150) const {
        Ink ink;
        for (int y = Row(top); y < Row(bottom); ++y)
            for (int x = Column(left); x < Column(right); ++x)
                if (picture_.Darkness(x, y) >= darkness) {
                    const double at = x / pixelsPerPoint_ + viewBox_.x;
                    ink.left = ink.any ? std::min(ink.left, at) : at;
                    ink.right = ink.any ? std::max(ink.right, at) : at;
                    ink.any = true;
                }
        return ink;
    }

private:
    int Column(double x) const {
        return std::clamp(static_cast<int>((x - viewBox_.x) * pixelsPerPoint_), 0, picture_.width);
    }
    int Row(double y) const {
        return std::clamp(static_cast<int>((y - viewBox_.y) * pixelsPerPoint_), 0, picture_.height);
    }

    const Picture& picture_;
    SvgBox viewBox_;
    double pixelsPerPoint_;
};

TEST(BrowserRender, WorkedExampleShowsInkOnItsFiveTextLines) {
    const std::string svg = RunOn(WorkedExample()).out;
    const SvgDoc doc = ReadSvg(svg);
    const double scale = 1;
    std::string whyNot;
    const std::optional<Picture> picture = ShootSvg(svg, doc.widthInches, doc.heightInches, scale, whyNot);
    if (!picture) GTEST_SKIP() << "no browser render: " << whyNot;
    if (const char* docs = std::getenv("QSL_PREVIEW_DOCS_PNG")) {
        std::string unused;
        const auto large = ShootSvg(svg, doc.widthInches, doc.heightInches, 2, unused);
        ASSERT_TRUE(large && WritePng(*large, docs)) << docs;
    }

    const BrowserView view(*picture, doc.viewBox, scale);
    const SvgBox label = doc.labels.at(0);
    // Right end of each line's text, in points: 15 double-width characters,
    // then condensed lines of 52, 48, 38 and 41 characters.
    const double textEnds[] = {15 * 14.4, 52 * 4.2, 48 * 4.2, 38 * 4.2, 41 * 4.2};
    for (int line = 0; line < 5; ++line) {
        const Ink ink = view.InkIn(label.x + 1, line * 12 + 1, label.Right() - 1, line * 12 + 11);
        ASSERT_TRUE(ink.any) << "no ink on line " << line;
        EXPECT_NEAR(ink.left, 0.5, 2) << "line " << line;
        EXPECT_NEAR(ink.right, textEnds[line] - 1, 2.5) << "line " << line;
    }
    EXPECT_FALSE(view.InkIn(label.x + 1, 61, label.Right() - 1, label.Bottom() - 1).any)
        << "the sixth line prints nothing";
    EXPECT_FALSE(view.InkIn(label.Right() + 2, doc.viewBox.y, 570, label.Bottom()).any)
        << "bare paper right of the label";
    EXPECT_TRUE(view.InkIn(label.Right() - 1, 20, label.Right() + 1, 40, 60).any) << "label outline";
}

}  // namespace
}  // namespace qsl::preview::testing
