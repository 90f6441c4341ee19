// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/station_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

// Parses text from memory under a fixed file name, so the expected messages can begin with
// "qslprint.conf:" and the disk is needed only by the LoadStationSettings tests.
StationSettings Parse(std::string_view text) { return ParseStationSettings(text, "qslprint.conf"); }

TEST(StationSettings, NoLinesGiveTheStripAndTheDefaults) {
    // The last text holds a tab and a CR on a line without a key. Neither may set off the refusals
    // tested further down, of a tab inside a value and of CR alone as a line end.
    for (const char* text : {"", "\n\n", "# nothing set yet\n", "   \t\r\n"}) {
        const StationSettings settings = Parse(text);
        EXPECT_EQ(settings.stock, "strip");
        // Lines count from 1, so 0 marks a stock that no line has set.
        EXPECT_EQ(settings.stockLine, 0);
        EXPECT_TRUE(UsesStrip(settings));
        EXPECT_EQ(settings.offsetXMm, 0);
        EXPECT_EQ(settings.offsetYMm, 0);
        EXPECT_EQ(settings.font, "DejaVu Sans");
    }
}

TEST(StationSettings, KeysValuesAndCommentsAsAUserWritesThem) {
    // The byte order mark has to be dropped before the first line is looked at, or its '#' would
    // no longer come first. The CRLF and LF ends are mixed on purpose: a CR left on the line would
    // end up in the value or its comment.
    const StationSettings settings = Parse(
        "\xEF\xBB\xBF# qslprint.conf of Q9ABC\r\n"
        "\n"
        "  Stock  =  Avery L7160   # the laser printer\r\n"
        "offset=-1.5, 0.25\n"
        "FONT = DejaVu Serif\n");
    EXPECT_EQ(settings.stock, "Avery L7160");
    // The comment line and the blank line count too, so the number is the one an editor shows.
    EXPECT_EQ(settings.stockLine, 3);
    EXPECT_FALSE(UsesStrip(settings));
    EXPECT_DOUBLE_EQ(settings.offsetXMm, -1.5);
    EXPECT_DOUBLE_EQ(settings.offsetYMm, 0.25);
    EXPECT_EQ(settings.font, "DejaVu Serif");
    EXPECT_EQ(settings.file, "qslprint.conf");

    // The layout and the fields, in any case; none given, the table without them.
    EXPECT_EQ(settings.layout, std::nullopt);
    // Blanks around the commas and the case of the names do not matter, and a field that is not in
    // the list stays off.
    const StationSettings design = Parse("Layout = Lines\nfields = Band,SLASHED-ZERO , grid\n");
    EXPECT_EQ(design.layout, Layout::Lines);
    EXPECT_TRUE(design.fields.band && design.fields.slashedZero && design.fields.grid);
    EXPECT_FALSE(design.fields.via || design.fields.rig || design.fields.myGrid);
    // No line end follows here: the last line of a file counts without one.
    EXPECT_EQ(Parse("layout = table").layout, Layout::Table);

    // A '#' inside a word is not a comment: gLabels has parts such as BC#11.
    EXPECT_EQ(Parse("stock = Herma BC#11").stock, "Herma BC#11");
    EXPECT_TRUE(UsesStrip(Parse("stock = Strip\n")));
}

TEST(StationSettings, ALineItCannotTakeIsOneMessageNamingTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {
             // Some cases look harmless. "1e1" would be 10, inside the range, but exponents are
             // not taken. A long key is cut to its first 24 characters and "..." in the message.
             // With CR alone, the text that begins with a comment would be one long comment, and
             // its stock would be lost without a word.
             Case{"stok = Avery L7160", "qslprint.conf:1: unknown key \"stok\""},
             Case{"# settings\nstock Avery L7160", "qslprint.conf:2: not a \"key = value\" line"},
             Case{"stock =", "qslprint.conf:1: \"stock\" has no value"},
             Case{"font =   # none", "qslprint.conf:1: \"font\" has no value"},
             Case{"stock = strip\n\nstock = Avery L7160", "qslprint.conf:3: \"stock\" is set again (first on line 1)"},
             Case{"offset = 1", "qslprint.conf:1: bad offset \"1\" (X,Y in mm, each -50 to 50)"},
             Case{"offset = 1,x", "qslprint.conf:1: bad offset \"1,x\" (X,Y in mm, each -50 to 50)"},
             Case{"offset = 1,2,3", "qslprint.conf:1: bad offset \"1,2,3\" (X,Y in mm, each -50 to 50)"},
             Case{"offset = 0,50.5", "qslprint.conf:1: bad offset \"0,50.5\" (X,Y in mm, each -50 to 50)"},
             Case{"offset = 1e1,0", "qslprint.conf:1: bad offset \"1e1,0\" (X,Y in mm, each -50 to 50)"},
             Case{"offset = nan,0", "qslprint.conf:1: bad offset \"nan,0\" (X,Y in mm, each -50 to 50)"},
             Case{"font = Deja\x01Vu", "qslprint.conf:1: \"font\" is not plain UTF-8 text"},
             Case{"font = \x82t\x82", "qslprint.conf:1: \"font\" is not plain UTF-8 text"},
             Case{"a-very-long-key-that-nobody-would-type = 1",
                  "qslprint.conf:1: unknown key \"a-very-long-key-that-nob...\""},
             Case{"stock = Avery\tL7160", "qslprint.conf:1: \"stock\" holds a tab; write blanks instead"},
             Case{"# mine\nfont = DejaVu\tSans # a tab", "qslprint.conf:2: \"font\" holds a tab; write blanks instead"},
             Case{"# from an old Mac\rstock = Avery L7160\r",
                  "qslprint.conf:1: its lines end in CR alone; save the file with LF line ends"},
             Case{"stock = strip\nfont = DejaVu Sans\roffset = 1,1\n",
                  "qslprint.conf:2: its lines end in CR alone; save the file with LF line ends"},
             Case{"roll = sideways", "qslprint.conf:1: bad roll \"sideways\" (landscape or portrait)"},
             Case{"stock = Avery L7160\nlayout = grid", "qslprint.conf:2: bad layout \"grid\" (lines or table)"},
             Case{"fields = band,, grid", "qslprint.conf:1: unknown field \"\" (see man qslprint.conf)"},
             Case{"# mine\n\nfields = band, locator  # the grid",
                  "qslprint.conf:3: unknown field \"locator\" (see man qslprint.conf)"},
         })
        EXPECT_EQ(test::FailureOf([&] { Parse(c.text); }), c.message) << c.text;
}

TEST(StationSettings, OffsetsAreTwoNumbersInMillimetres) {
    struct Case {
        const char* text;
        double x, y;
    };
    // The limits themselves are allowed: -50 and 50 pass, while 50.01 below does not. A plus sign,
    // blanks around a number and a missing digit before the point are fine. The values are exact
    // in binary, so the pairs can be compared with ==.
    for (const Case& c :
         {Case{"0,0", 0, 0}, Case{" 1.5 , -2 ", 1.5, -2}, Case{"+3,.5", 3, 0.5}, Case{"-50,50", -50, 50}})
        EXPECT_EQ(ParseOffsets(c.text), (std::pair{c.x, c.y})) << c.text;
    // ParseOffsets returns nothing instead of throwing. The whole text has to be used up: a third
    // number, a unit or a trailing comma refuses it, and so does a sign or a point without digits.
    for (const char* text : {"", ",", "1,", ",1", "1;2", "1 2", "1,2,", "0x1,0", "50.01,0", "inf,0", "1mm,2", ".,0",
                             "-,0", "1.2.3,0", "1,--2", "1, 2 .5"})
        EXPECT_EQ(ParseOffsets(text), std::nullopt) << text;
}

TEST(StationSettings, AProblemNamesTheLineThatSetTheValue) {
    // This parses although neither the stock nor the font exists: such names are not checked here.
    // The settings remember the line of each value, so that a later step that finds the problem
    // can still name it: offset 1, stock 2, font 4 after the blank line.
    const StationSettings settings = Parse("offset = 0,0\nstock = Avery L9999\n\nfont = Nope\nroll = portrait\n");
    EXPECT_EQ(StockProblem(settings, "unknown stock \"Avery L9999\""),
              "qslprint.conf:2: unknown stock \"Avery L9999\"");
    EXPECT_EQ(OffsetLineProblem(settings, "off"), "qslprint.conf:1: off");
    EXPECT_EQ(FontLineProblem(settings, "the font \"Nope\" is not installed"),
              "qslprint.conf:4: the font \"Nope\" is not installed");
    EXPECT_EQ(settings.roll, RollPage::Portrait);
    EXPECT_EQ(Parse("roll = landscape").roll, RollPage::Landscape);
    for (const auto& problem : {StockProblem, OffsetLineProblem, FontLineProblem})
        EXPECT_EQ(problem(Parse(""), "no"), "qslprint.conf: no");
}

TEST(StationSettingsFile, IsReadFromTheStationDirectoryAndIsOptional) {
    test::StationDir station;
    // With no file there yet, the defaults come back, and the file name is filled in all the same
    // for messages.
    StationSettings settings = LoadStationSettings(station.path().string());
    EXPECT_EQ(settings.stock, "strip");
    EXPECT_EQ(settings.file, station.File("qslprint.conf"));

    station.Write("qslprint.conf", "stock = Avery 5160\n");
    EXPECT_EQ(LoadStationSettings(station.path().string()).stock, "Avery 5160");
    EXPECT_EQ(LoadStationSettings(".").stock, "Avery 5160");
    // For the current directory the name stays bare, without "./" in front; the messages expected
    // below rely on it.
    EXPECT_EQ(LoadStationSettings(".").file, "qslprint.conf");
    station.Write("qslprint.conf", "stock = Avery 5160\nsize = 3\n");
    EXPECT_EQ(test::FailureOf([&] { LoadStationSettings(station.path().string()); }),
              station.File("qslprint.conf") + ":2: unknown key \"size\"");
}

TEST(StationSettingsFile, AFileThatCannotBeReadIsAFailureNamingIt) {
    test::StationDir station;
    // Opening a pipe to read waits for a writer, so a mistake here would show as a test that
    // hangs.
    ASSERT_EQ(::mkfifo("qslprint.conf", 0600), 0);  // a pipe that nothing writes must not hold the program up
    EXPECT_EQ(test::FailureOf([] { LoadStationSettings("."); }), "qslprint.conf: not a plain file");
    // The name has to be free again before a directory can take it.
    station.Remove("qslprint.conf");

    std::filesystem::create_directory(station.path() / "qslprint.conf");
    EXPECT_EQ(test::FailureOf([] { LoadStationSettings("."); }), "qslprint.conf: not a plain file");
    std::filesystem::remove(station.path() / "qslprint.conf");

    // 70 KiB of '#' is one valid comment, so only the size can be the reason for the refusal.
    station.Write("qslprint.conf", std::string(70 * 1024, '#'));
    EXPECT_EQ(test::FailureOf([] { LoadStationSettings("."); }), "qslprint.conf: too large for a settings file");

    if (::geteuid() != 0) {  // root reads it all the same
        // Mode 0 shuts out even the file's owner, and the failure must not pass for a missing
        // file, which would quietly give the strip.
        station.Write("qslprint.conf", "stock = strip\n");
        ::chmod("qslprint.conf", 0);
        EXPECT_EQ(test::FailureOf([] { LoadStationSettings("."); }), "qslprint.conf: Path/File access error");
    }
}

}  // namespace
}  // namespace qsl::sheets
