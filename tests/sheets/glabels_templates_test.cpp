// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/glabels_templates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

// A template file of one or more <Template> elements.
std::string TemplateFile(const std::string& templates) {
    return "<?xml version=\"1.0\"?>\n<Glabels-templates>\n" + templates + "</Glabels-templates>\n";
}

// A rectangular template of one label and one layout, with its values as text.
std::string Rectangle(const std::string& part, const std::string& size, const std::string& label,
                      const std::string& layout) {
    return "  <Template brand=\"Test\" part=\"" + part + "\" size=\"" + size +
           "\" _description=\"Fixture\">\n"
           "    <Meta category=\"label\"/>\n"
           "    <Label-rectangle id=\"0\" " +
           label + ">\n      <Markup-margin size=\"2mm\"/>\n      <Layout " + layout +
           "/>\n    </Label-rectangle>\n  </Template>\n";
}

// Parses one text under the name fixture.xml and resolves it with no other source to look products
// up in. What the parser notes in the source comes out in the set's notes as well.
TemplateSet Resolve(const std::string& xml) {
    TemplateSource source;
    ParseTemplateXml(xml, "fixture.xml", source);
    return ResolveTemplates(source);
}

// Joins the notes into one text, a line each, as "where: name: text", leaving the name out when it
// is empty. Comparing the whole text checks the wording, the order and the number of notes at
// once; elsewhere it explains a failed count.
std::string NotesOf(const TemplateSet& set) {
    std::string notes;
    for (const TemplateNote& note : set.notes)
        notes += note.where + ": " + (note.name.empty() ? "" : note.name + ": ") + note.text + "\n";
    return notes;
}

// Each width goes through the whole path from XML to stock, so a length that is refused shows up
// as a missing stock, with the note that tells why.
TEST(GlabelsTemplates, LengthsInEveryUnitTheFilesUse) {
    struct Case {
        const char* width;
        double points;
    };
    // A number without a unit counts as points. 2.625 inches at 72 points each and 15.75 picas at
    // 12 points each both make 189. An exponent, a plus sign and spaces around the value or before
    // its unit are accepted too.
    for (const Case& c : {Case{"63.5mm", Mm(63.5)}, Case{"6.35cm", Mm(63.5)}, Case{"2.625in", In(2.625)},
                          Case{"189pt", 189}, Case{"189", 189}, Case{"15.75pc", 189}, Case{"1e1mm", Mm(10)},
                          Case{"+2in", In(2)}, Case{" 20 mm ", Mm(20)}}) {
        const TemplateSet set = Resolve(TemplateFile(Rectangle(
            "U1", "A4", std::string("width=\"") + c.width + "\" height=\"1in\" round=\"0\"", "nx=\"1\" ny=\"1\"")));
        // This has to be an ASSERT: the next line reads stocks[0], which does not exist when the
        // template was left out.
        ASSERT_EQ(set.stocks.size(), 1u) << c.width << "\n" << NotesOf(set);
        EXPECT_NEAR(set.stocks[0].labelWidth, c.points, 1e-9) << c.width;
    }
}

TEST(GlabelsTemplates, ARectangleWithItsPaperCornersMarginAndLayout) {
    const TemplateSet set = Resolve(TemplateFile(
        Rectangle("R1", "A4", "width=\"63.5mm\" height=\"38.1mm\" round=\"1.5mm\" x_waste=\"0\" y_waste=\"0\"",
                  "nx=\"3\" ny=\"7\" x0=\"7.21mm\" y0=\"15.15mm\" dx=\"66.04mm\" dy=\"38.1mm\"")));
    ASSERT_EQ(set.stocks.size(), 1u) << NotesOf(set);
    const Stock& stock = set.stocks[0];
    EXPECT_EQ(StockName(stock), "Test R1");
    EXPECT_EQ(stock.description, "Fixture");
    EXPECT_EQ(stock.kind, StockKind::Sheet);
    EXPECT_EQ(stock.paper, "A4");
    EXPECT_NEAR(stock.pageWidth, Mm(210), 1e-9);
    EXPECT_NEAR(stock.pageHeight, Mm(297), 1e-9);
    EXPECT_NEAR(stock.labelHeight, Mm(38.1), 1e-9);
    EXPECT_NEAR(stock.cornerRadius, Mm(1.5), 1e-9);
    // This is the 2mm Markup-margin that Rectangle writes; it is wide enough to be kept as given.
    EXPECT_NEAR(stock.margin, Mm(2), 1e-9);
    EXPECT_EQ(stock.origin, "fixture.xml:3");
    // 3 across times 7 down.
    EXPECT_EQ(LabelsPerPage(stock), 21);
    // Labels count from 1 and run along a row first, so label 21 is the third across in the
    // seventh row: two steps of dx and six of dy from the layout's origin.
    const Box last = LabelBox(stock, 21);
    EXPECT_NEAR(last.x, Mm(7.21 + 2 * 66.04), 1e-9);
    EXPECT_NEAR(last.y, Mm(15.15 + 6 * 38.1), 1e-9);
    EXPECT_TRUE(set.notes.empty()) << NotesOf(set);
}

// S1 gives neither corner radius nor margin, S2 a radius of 0 and a margin of 1pt, about 0.35mm.
// Both must come out with square corners and a margin of 1.5mm.
TEST(GlabelsTemplates, SquareCornersAndAThinOrMissingMarginKeepTheirDistanceFromTheCut) {
    // In S2 dx and dy are 0. That is allowed for a layout of one label, which has no neighbour to
    // lie on; the same step with three labels across is refused in the test of odd values.
    const TemplateSet set = Resolve(
        TemplateFile("  <Template brand=\"Test\" part=\"S1\" size=\"US-Letter\">\n"
                     "    <Label-rectangle id=\"0\" width=\"4in\" height=\"1in\">\n"
                     "      <Layout nx=\"2\" ny=\"10\" x0=\"0.15625in\" y0=\"0.5in\" dx=\"4.1875in\" dy=\"1in\"/>\n"
                     "    </Label-rectangle>\n  </Template>\n"
                     "  <Template brand=\"Test\" part=\"S2\" size=\"US-Letter\">\n"
                     "    <Label-rectangle id=\"0\" width=\"4in\" height=\"1in\" round=\"0\">\n"
                     "      <Markup-margin size=\"1pt\"/>\n"
                     "      <Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\" dx=\"0\" dy=\"0\"/>\n"
                     "    </Label-rectangle>\n  </Template>\n"));
    ASSERT_EQ(set.stocks.size(), 2u) << NotesOf(set);
    for (const Stock& stock : set.stocks) {
        EXPECT_EQ(stock.cornerRadius, 0);
        EXPECT_NEAR(stock.margin, Mm(1.5), 1e-9);
        // The template's size attribute says US-Letter; the stock carries the paper's name written
        // with a space.
        EXPECT_EQ(stock.paper, "US Letter");
        EXPECT_NEAR(stock.pageWidth, In(8.5), 1e-9);
    }
}

// One template with two layouts makes one stock, whose label numbers carry on from the first
// layout into the second.
TEST(GlabelsTemplates, EveryLayoutOfATemplateInItsOrder) {
    const TemplateSet set =
        Resolve(TemplateFile("  <Template brand=\"Test\" part=\"L2\" size=\"A4\">\n"
                             "    <Label-rectangle id=\"0\" width=\"80mm\" height=\"39mm\" round=\"0\">\n"
                             "      <Layout nx=\"1\" ny=\"2\" x0=\"5.5mm\" y0=\"5.5mm\" dx=\"116mm\" dy=\"169mm\"/>\n"
                             "      <Layout nx=\"1\" ny=\"2\" x0=\"133.5mm\" y0=\"5.5mm\" dx=\"80mm\" dy=\"39mm\"/>\n"
                             "    </Label-rectangle>\n  </Template>\n"));
    ASSERT_EQ(set.stocks.size(), 1u) << NotesOf(set);
    const Stock& stock = set.stocks[0];
    ASSERT_EQ(stock.layouts.size(), 2u);
    EXPECT_EQ(LabelsPerPage(stock), 4);
    // The first layout holds labels 1 and 2, the second 3 and 4. The layouts step down by
    // different amounts, 169mm and 39mm, so label 2 lies at 174.5mm and label 4 at 44.5mm; a
    // mix-up of the layouts would change these figures.
    EXPECT_NEAR(LabelBox(stock, 2).y, Mm(5.5 + 169), 1e-9);
    EXPECT_NEAR(LabelBox(stock, 3).x, Mm(133.5), 1e-9);
    EXPECT_NEAR(LabelBox(stock, 4).y, Mm(5.5 + 39), 1e-9);
}

// An equiv has no geometry of its own. The product it names may stand later in the same source or
// in another source handed to ResolveTemplates, and the lookup must find it in both places.
TEST(GlabelsTemplates, AnEquivTakesTheGeometryOfTheProductItNamesWhereverThatIs) {
    TemplateSource system;
    ParseTemplateXml(TemplateFile("  <Template brand=\"Test\" part=\"E2\" equiv=\"E1\"/>\n" +
                                  Rectangle("E1", "A4", "width=\"70mm\" height=\"36mm\"",
                                            "nx=\"3\" ny=\"8\" x0=\"0\" y0=\"4.5mm\" dx=\"70mm\" dy=\"36mm\"")),
                     "system.xml", system);
    TemplateSource own;
    // Brand and part are written in lower case here while system.xml has "Test" and "E1": the
    // match does not depend on case. The second template names a part that exists, but under
    // another brand.
    ParseTemplateXml(TemplateFile("  <Template brand=\"test\" part=\"Mine\" equiv=\"e1\"/>\n"
                                  "  <Template brand=\"Other\" part=\"X\" equiv=\"E1\"/>\n"),
                     "own.xml", own);

    const TemplateSet systemSet = ResolveTemplates(system);
    ASSERT_EQ(systemSet.stocks.size(), 2u) << NotesOf(systemSet);
    EXPECT_EQ(StockName(systemSet.stocks[0]), "Test E2");  // the equiv came first in its file
    EXPECT_EQ(LabelsPerPage(systemSet.stocks[0]), 24);
    EXPECT_NEAR(systemSet.stocks[0].labelHeight, Mm(36), 1e-9);
    EXPECT_EQ(systemSet.stocks[0].origin, "system.xml:3");

    const TemplateSet ownSet = ResolveTemplates(own, &system);
    // The system source only serves for looking up: its two products do not join the result, and
    // the equiv that failed adds no stock.
    ASSERT_EQ(ownSet.stocks.size(), 1u) << NotesOf(ownSet);
    // The stock keeps the brand as its own file spells it, not the spelling of the product it
    // matched.
    EXPECT_EQ(StockName(ownSet.stocks[0]), "test Mine");
    EXPECT_EQ(LabelsPerPage(ownSet.stocks[0]), 24);
    // An equiv names a product of its own brand.
    EXPECT_EQ(NotesOf(ownSet), "own.xml:4: Other X: equiv names Other E1, which no template defines\n");
}

// Shapes other than rectangles give no stock but an entry in `skipped`, in file order, with the
// shape taken from the element's name.
TEST(GlabelsTemplates, RoundCdAndOtherShapesAreSkippedAndCounted) {
    const TemplateSet set =
        Resolve(TemplateFile("  <Template brand=\"Test\" part=\"Round\" size=\"US-Letter\">\n"
                             "    <Label-round id=\"0\" radius=\"0.75in\">\n"
                             "      <Layout nx=\"4\" ny=\"5\" x0=\"0.5in\" y0=\"0.75in\" dx=\"2in\" dy=\"2in\"/>\n"
                             "    </Label-round>\n  </Template>\n"
                             "  <Template brand=\"Test\" part=\"Disc\" size=\"US-Letter\">\n"
                             "    <Label-cd id=\"0\" radius=\"166.5pt\" hole=\"58.5pt\" waste=\"9pt\">\n"
                             "      <Layout nx=\"1\" ny=\"2\" x0=\"144pt\" y0=\"36pt\" dx=\"351pt\" dy=\"396pt\"/>\n"
                             "    </Label-cd>\n  </Template>\n"
                             "  <Template brand=\"Test\" part=\"Disc2\" equiv=\"Disc\"/>\n"
                             "  <Template brand=\"Test\" part=\"Oval\" size=\"A4\">\n"
                             "    <Label-ellipse id=\"0\" width=\"60mm\" height=\"30mm\">\n"
                             "      <Layout nx=\"2\" ny=\"2\" x0=\"10mm\" y0=\"10mm\" dx=\"70mm\" dy=\"40mm\"/>\n"
                             "    </Label-ellipse>\n  </Template>\n"));
    EXPECT_TRUE(set.stocks.empty());
    ASSERT_EQ(set.skipped.size(), 4u);
    EXPECT_EQ(set.skipped[0].name, "Test Round");
    EXPECT_EQ(set.skipped[0].shape, "round");
    EXPECT_EQ(set.skipped[1].shape, "cd");
    EXPECT_EQ(set.skipped[2].name, "Test Disc2");
    // Disc2 has no label element; its shape comes from Disc through the equiv.
    EXPECT_EQ(set.skipped[2].shape, "cd");
    EXPECT_EQ(set.skipped[3].shape, "ellipse");
    EXPECT_EQ(set.skipped[3].where, "fixture.xml:14");
    // A shape passed over is no fault of the file, so it must not appear among the notes.
    EXPECT_TRUE(set.notes.empty()) << NotesOf(set);
}

// gLabels gives most rolls as the tape feeds, narrow side across; the label
// is turned to lie along its length, as the built-in rolls do.
TEST(GlabelsTemplates, ASinglePageOfItsOwnSizeIsARollLabelLyingAlongItsLength) {
    const TemplateSet set =
        Resolve(TemplateFile("  <Template brand=\"Test\" part=\"DK\" size=\"Other\" width=\"82pt\" height=\"255pt\">\n"
                             "    <Label-rectangle id=\"0\" width=\"82pt\" height=\"255pt\" round=\"4pt\">\n"
                             "      <Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\" dx=\"0\" dy=\"0\"/>\n"
                             "    </Label-rectangle>\n  </Template>\n"));
    ASSERT_EQ(set.stocks.size(), 1u) << NotesOf(set);
    EXPECT_EQ(set.stocks[0].kind, StockKind::Roll);
    // A roll has no named paper; its page size comes from the template itself.
    EXPECT_EQ(set.stocks[0].paper, "");
    // The file says 82 across by 255 down, and the page is turned together with the label. The
    // values are plain points and need no conversion, so they can be compared exactly.
    EXPECT_EQ(set.stocks[0].pageWidth, 255);
    EXPECT_EQ(set.stocks[0].pageHeight, 82);
    EXPECT_EQ(set.stocks[0].labelWidth, 255);
    EXPECT_EQ(set.stocks[0].labelHeight, 82);
}

// Rectangle templates on a paper listed in a parsed paper file resolve; one on an unknown paper is
// left out with a note.
TEST(GlabelsTemplates, PaperSizesComeFromThePaperFileWhenTheyAreNotA4OrLetter) {
    TemplateSource source;
    ParseTemplateXml(TemplateFile(Rectangle("A5", "A5", "width=\"60mm\" height=\"30mm\"",
                                            "nx=\"2\" ny=\"6\"  dx=\"70mm\" dy=\"32mm\"") +
                                  Rectangle("Q", "Quarto", "width=\"60mm\" height=\"30mm\"", "nx=\"1\" ny=\"1\"")),
                     "t.xml", source);
    // Parsing adds to the same source. The paper sizes arrive after the templates that need them,
    // which works because papers are looked up when the source is resolved, not while it is
    // parsed.
    ParseTemplateXml(
        "<Glabels-paper-sizes>\n"
        "  <Paper-size id=\"A5\" _name=\"A5\" pwg_size=\"iso_a5\" width=\"148mm\" height=\"210mm\"/>\n"
        "  <Paper-size id=\"Bad\" width=\"wide\" height=\"210mm\"/>\n"
        "</Glabels-paper-sizes>\n",
        "paper-sizes.xml", source);
    const TemplateSet set = ResolveTemplates(source);
    ASSERT_EQ(set.stocks.size(), 1u);
    EXPECT_EQ(set.stocks[0].paper, "A5");
    EXPECT_NEAR(set.stocks[0].pageWidth, Mm(148), 1e-9);
    EXPECT_EQ(NotesOf(set),
              "paper-sizes.xml:3: paper size \"Bad\" has no usable size\n"
              "t.xml:10: Test Q: paper size \"Quarto\" is not known\n");
}

// Each odd template stands in front of a good one, so a case also proves that reading goes on
// after the template that was left out.
TEST(GlabelsTemplates, OddValuesLeaveTheirTemplateOutWithANoteAndTheRestIsRead) {
    struct Case {
        std::string label, layout, note;
    };
    // The notes tell apart text that is no length ("abc", "nan") from a length that cannot be used
    // ("-2in", "1e300in"). A width of 0 reads as a length and is refused only as a label without
    // size. The case with two Layout elements closes the first tag inside its own string and asks
    // for 100 times 60 labels twice, 12000 in all.
    const std::vector<Case> cases = {
        {"width=\"abc\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "width \"abc\" is not a length"},
        {"width=\"2in\" height=\"1in\" round=\"in\"", "nx=\"1\" ny=\"1\"", "round \"in\" is not a length"},
        {"width=\"2furlong\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "width \"2furlong\" is not a length"},
        {"width=\"-2in\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "width \"-2in\" is out of range"},
        {"width=\"0\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "the label has no width or height"},
        {"width=\"1e300in\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "width \"1e300in\" is out of range"},
        {"width=\"nan\" height=\"1in\"", "nx=\"1\" ny=\"1\"", "width \"nan\" is not a length"},
        {"width=\"2in\" height=\"1in\"", "nx=\"0\" ny=\"1\"", "nx \"0\" is not a count of labels"},
        {"width=\"2in\" height=\"1in\"", "nx=\"2.5\" ny=\"1\"", "nx \"2.5\" is not a count of labels"},
        {"width=\"2in\" height=\"1in\"", "nx=\"99999999999\" ny=\"1\"", "nx \"99999999999\" is not a count of labels"},
        {"width=\"2in\" height=\"1in\"", "nx=\"1000\" ny=\"1000\"", "the layout has too many labels"},
        {"width=\"2in\" height=\"1in\"",
         "nx=\"100\" ny=\"60\" dx=\"1\" dy=\"1\"/><Layout nx=\"100\" ny=\"60\" dx=\"1\" dy=\"1\"",
         "the layout has too many labels"},
        {"width=\"2in\" height=\"1in\"", "nx=\"3\" ny=\"1\" dx=\"0\"", "the layout's labels lie on top of each other"},
        {"width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"1\" x0=\"\"", "x0 \"\" is not a length"},
        {"width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"2\" dy=\"-1in\"", "dy \"-1in\" is out of range"},
    };
    for (const Case& c : cases) {
        const TemplateSet set =
            Resolve(TemplateFile(Rectangle("Odd", "A4", c.label, c.layout) +
                                 Rectangle("Fine", "A4", "width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"1\"")));
        ASSERT_EQ(set.stocks.size(), 1u) << c.note;
        EXPECT_EQ(StockName(set.stocks[0]), "Test Fine");
        // Comparing the whole text means one odd value gives exactly one note, with no further
        // complaints following from it.
        EXPECT_EQ(NotesOf(set), "fixture.xml:3: Test Odd: " + c.note + "\n");
    }
    // A template with no label or no layout, or no brand, is noted too.
    const TemplateSet set =
        Resolve(TemplateFile("  <Template brand=\"Test\" part=\"Empty\" size=\"A4\"/>\n"
                             "  <Template brand=\"Test\" part=\"Flat\" size=\"A4\"><Label-rectangle width=\"1in\" "
                             "height=\"1in\"/></Template>\n"
                             "  <Template part=\"Nameless\" size=\"A4\"><Label-rectangle width=\"1in\" "
                             "height=\"1in\"><Layout/></Label-rectangle></Template>\n"));
    // With the brand missing, the part alone serves as the name in the note. The bare Layout of
    // that template draws no note of its own.
    EXPECT_EQ(NotesOf(set),
              "fixture.xml:3: Test Empty: the template has no label\n"
              "fixture.xml:4: Test Flat: the label has no layout\n"
              "fixture.xml:5: Nameless: names no brand and part\n");
}

// A file that breaks off or goes wrong anywhere gives one note and no entries, even when complete
// templates came before the error, as in the first input. The third input passes its length of 9
// because it begins with a zero byte, which would otherwise end the string at once. In the last,
// each entity from b to h is ten times the one before, so &h; would stand for 100 million
// characters.
TEST(GlabelsTemplates, XmlThatIsNotWellFormedIsANoteAndNothingOfTheFile) {
    for (const std::string& xml :
         {TemplateFile(Rectangle("B1", "A4", "width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"1\"")) + "<oops>",
          std::string(
              "<?xml version=\"1.0\"?>\n<Glabels-templates>\n  <Template brand=\"Test\" part=\"B1\" size=\"A4\">\n"),
          std::string("\x00\x01garbage", 9), std::string(""),
          std::string("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                      "<Glabels-templates><Template brand=\"&h;\"/></Glabels-templates>")}) {
        // A new source for each input, so that the counts below belong to that input alone.
        TemplateSource source;
        ParseTemplateXml(xml, "bad.xml", source);
        EXPECT_TRUE(source.entries.empty());
        ASSERT_EQ(source.notes.size(), 1u);
        // Only the file name is compared, as the line number differs from input to input. The next
        // checks likewise leave open the parser's reason between the brackets.
        EXPECT_EQ(source.notes[0].where.substr(0, 8), "bad.xml:");
        EXPECT_NE(source.notes[0].text.find("not well-formed XML ("), std::string::npos) << source.notes[0].text;
        EXPECT_NE(source.notes[0].text.find("); the file is not used"), std::string::npos);
    }
    // Well-formed XML with a foreign root element gets a different note, which names that element.
    TemplateSource source;
    ParseTemplateXml("<html><body/></html>", "page.xml", source);
    ASSERT_EQ(source.notes.size(), 1u);
    EXPECT_EQ(source.notes[0].where + ": " + source.notes[0].text, "page.xml:1: not a gLabels template file (<html>)");
}

// Two template files are set among things the reader must pass over: another kind of file, a
// gLabels file without templates, a pipe and a folder with .xml names. A broken template file, in
// contrast, must be noted.
TEST(GlabelsTemplates, ADirectoryIsReadInNameOrderPassingOverWhatIsNoTemplateFile) {
    test::StationDir dir;
    dir.Write("b-templates.xml",
              TemplateFile(Rectangle("B", "A4", "width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"1\"")));
    // Written second but first by name, so the order of the stocks shows the sorting. It also
    // shows that the ending .template is read like .xml.
    dir.Write("a.template", TemplateFile(Rectangle("A", "A4", "width=\"2in\" height=\"1in\"", "nx=\"1\" ny=\"1\"")));
    dir.Write("notes.txt", "not a template");
    dir.Write("vendors.xml", "<Glabels-vendors><Vendor name=\"Test\"/></Glabels-vendors>");
    dir.Write("broken.xml", "<Glabels-templates>");
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // does so here.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.xml").c_str(), 0600), 0);  // must not hold the reading up
    std::filesystem::create_directory(dir.path() / "folder.xml");
    TemplateSource source;
    ReadTemplateDirectory(dir.path().string(), source);
    const TemplateSet set = ResolveTemplates(source);
    ASSERT_EQ(set.stocks.size(), 2u);
    EXPECT_EQ(set.stocks[0].part, "A");
    EXPECT_EQ(set.stocks[1].part, "B");
    EXPECT_EQ(set.stocks[1].origin, dir.File("b-templates.xml") + ":3");
    // Only broken.xml is noted; vendors.xml, the pipe and the folder are passed over in silence.
    ASSERT_EQ(set.notes.size(), 1u) << NotesOf(set);
    EXPECT_EQ(set.notes[0].where, dir.File("broken.xml") + ":1");

    TemplateSource none;
    // A directory that does not exist counts as one without templates and is not an error.
    ReadTemplateDirectory((dir.path() / "missing").string(), none);
    EXPECT_TRUE(none.notes.empty());
    // The path exists but is a file, which is noted. `none` can be used again because the call
    // before left no notes in it.
    ReadTemplateDirectory(dir.File("notes.txt"), none);
    ASSERT_EQ(none.notes.size(), 1u);
    EXPECT_EQ(none.notes[0].text, "Path/File access error");
}

// Debian's glabels-data, when it is installed: every rectangle read, the
// other shapes counted.
TEST(GlabelsTemplates, TheSystemsTemplateFilesAreRead) {
    const std::string directory = "/usr/share/libglabels-3.0/templates";
    // The package is optional, so its absence skips the test rather than failing it.
    if (!std::filesystem::exists(directory)) GTEST_SKIP() << "glabels-data is not installed";
    TemplateSource source;
    ReadTemplateDirectory(directory, source);
    const TemplateSet set = ResolveTemplates(source);
    // The limits are loose on purpose of the check: the exact numbers depend on the package
    // installed, while far fewer stocks or many notes would mean that the files are being misread.
    EXPECT_GT(set.stocks.size(), 1000u);
    EXPECT_GT(set.skipped.size(), 100u);
    EXPECT_LT(set.notes.size(), 10u) << NotesOf(set);
    // Compares keys rather than names, and returns a pointer into set.stocks, valid as long as
    // `set` is. It is null when no stock matches, so each result is checked before use.
    const auto find = [&](const std::string& name) -> const Stock* {
        for (const Stock& stock : set.stocks)
            if (StockKey(StockName(stock)) == StockKey(name)) return &stock;
        return nullptr;
    };
    const Stock* l7160 = find("Avery L7160");  // an equiv of Avery 7160
    ASSERT_NE(l7160, nullptr);
    EXPECT_EQ(LabelsPerPage(*l7160), 21);
    // Half a millimetre is allowed, as the installed file may give the size in other units or
    // rounded.
    EXPECT_NEAR(l7160->labelWidth, Mm(63.5), Mm(0.5));
    EXPECT_NEAR(l7160->labelHeight, Mm(38.1), Mm(0.5));
    const Stock* dk = find("Brother DK-1201");
    ASSERT_NE(dk, nullptr);
    EXPECT_EQ(dk->kind, StockKind::Roll);
    // The roll label must lie along its length, like the one in the roll test above.
    EXPECT_GT(dk->labelWidth, dk->labelHeight);
}

}  // namespace
}  // namespace qsl::sheets
