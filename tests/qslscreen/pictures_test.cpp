// SPDX-License-Identifier: GPL-3.0-or-later
// Each built picture must leave blank, on a black background, the cells that
// the program writes over it, so that the program's texts (always on
// background 0) sit on a clean field.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "console/screen_image.h"
#include "picture_names.h"

namespace qsl {
namespace {

// Cells first to last of one row.
struct Span {
    int row;
    int first;
    int last;
};

struct Written {
    const char* file;
    std::vector<Span> cells;
    std::vector<int> promptRows;  // wiped rows: columns 1 to 79 blank
};

// The program's writing on each picture, with room for values of a sensible
// length: date 12, frequency 10, mode 8, callsign 10, time 5, report 3; in
// the profile callsign 10, first name 15, rig and antenna 30.
const Written kWritten[] = {
    {pictures::kTitle, {}, {}},
    {pictures::kMenu, {{23, 26, 52}, {23, 53, 62}}, {23}},
    {pictures::kContactEntry,
     {{8, 23, 34}, {8, 41, 50}, {8, 55, 62}, {10, 23, 32}, {10, 40, 44}, {10, 57, 59}, {13, 40, 45}},
     {17, 19, 20, 21}},
    {pictures::kExit, {{22, 32, 47}}, {22}},
    {pictures::kFarewell, {{7, 26, 53}, {9, 39, 40}}, {}},
    {pictures::kBatchFull, {{20, 33, 46}, {20, 47, 56}}, {20}},
    {pictures::kProfile, {{7, 29, 38}, {7, 54, 68}, {9, 33, 62}, {11, 32, 61}}, {21}},
};

bool BlankOnBlack(const Cell& cell) { return cell.ch == ' ' && (cell.attr & 0xF0) == 0; }

TEST(ScreenPictures, LeaveTheCellsTheProgramWritesBlankOnBlack) {
    for (const Written& picture : kWritten) {
        SCOPED_TRACE(picture.file);
        const std::string path = std::string(QSL_SCREENS_BUILT) + "/" + picture.file;
        ASSERT_EQ(std::filesystem::file_size(path), kImageHeaderSize + kImageScreenBytes);
        Screen screen;
        ASSERT_NO_THROW(LoadScreenImageFile(screen, path));
        std::vector<Span> spans = picture.cells;
        for (int row : picture.promptRows) spans.push_back({row, 1, 79});
        for (const Span& span : spans) {
            for (int column = span.first; column <= span.last; ++column) {
                EXPECT_TRUE(BlankOnBlack(screen.At(span.row, column))) << "row " << span.row << ", column " << column;
            }
        }
    }
}

}  // namespace
}  // namespace qsl
