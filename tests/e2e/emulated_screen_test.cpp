// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's own checks of what a program shows, which the end-to-end
// tests rely on to find faults.

#include <gtest/gtest.h>

#include "support/pty/emulated_screen.h"
#include "text/color.h"

namespace qsl::pty {
namespace {

// Each case pairs output with whether a description must come back; an empty result means nothing
// stray.
TEST(FindStrayControl, AllowsSequencesBellAndLineEndsOnly) {
    struct Case {
        std::string_view output;
        bool stray;
    };
    // The split literals stop a hex escape from taking the digits after it: "\x1b7" would read as
    // one number. A control inside a sequence and a sequence cut off at the end both count as
    // stray. The NUL case needs an explicit length, or the view would be empty.
    for (const Case& c :
         {Case{"plain \xe2\x98\xba text\r\n\a", false}, Case{"\x1b[5;10H\x1b[0;91;44mX\x1b[?25l", false},
          Case{"\x1b[4 q\x1b"
               "7\x1b(B",
               false},
          Case{"a\bb", true}, Case{"\x1b[1;\x01H", true}, Case{"tab\there", true}, Case{"\x7f", true},
          Case{"\xc2\x9b"
               "31m",
               true},
          Case{"\x1b[12", true}, Case{std::string_view("\0", 1), true}}) {
        EXPECT_EQ(!FindStrayControl(c.output).empty(), c.stray) << ::testing::PrintToString(std::string(c.output));
    }
}

TEST(EmulatedScreen, ReadsCellsColoursAndCursorBack) {
    EmulatedScreen screen(25, 80);
    // A and the shade glyph fill columns 5 and 6, which leaves the cursor at column 7. 93 is
    // bright yellow and 5 is blink.
    screen.Write("\x1b[?1049h\x1b[3;5H\x1b[0;5;93;44mA\xe2\x96\x93\x1b[?25l\x1b[4 q");
    EXPECT_TRUE(screen.altScreen());
    EXPECT_EQ(screen.Char(3, 5), U'A');
    EXPECT_EQ(screen.Byte(3, 6), 0xB2);
    EXPECT_EQ(screen.Foreground(3, 5), kYellow);
    EXPECT_EQ(screen.Background(3, 5), kBlue);
    EXPECT_TRUE(screen.Blink(3, 5));
    // This cell was never written, so the later colour sequence must not have touched it.
    EXPECT_EQ(screen.Foreground(1, 1), -1);
    EXPECT_EQ(screen.Find("A\xe2\x96\x93"), (std::pair{3, 5}));
    EXPECT_TRUE(screen.TextAt(3, 5, "A"));
    const CursorState cursor = screen.cursor();
    EXPECT_EQ(cursor.row, 3);
    EXPECT_EQ(cursor.column, 7);
    EXPECT_FALSE(cursor.visible);
    EXPECT_EQ(cursor.shape, CursorShape::Underline);
}

}  // namespace
}  // namespace qsl::pty
