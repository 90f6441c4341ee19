// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/stock_catalogue.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

// Template directories of the test's own: the user's and the system's.
class StockCatalogueTest : public testing::Test {
protected:
    // Runs before each test, on a fixture of its own, so no template is left over from another
    // test. The member dir is already made when this body adds the two directories to it.
    StockCatalogueTest() {
        std::filesystem::create_directory(dir.path() / "own");
        std::filesystem::create_directory(dir.path() / "system");
    }
    void Own(const std::string& name, const std::string& xml) const { dir.Write("own/" + name, xml); }
    void System(const std::string& name, const std::string& xml) const { dir.Write("system/" + name, xml); }
    // The user's directories, the system's, and last the reason why the user's were not looked at,
    // which the test without HOME fills in.
    TemplateDirectories Directories() const { return {{dir.File("own")}, {dir.File("system")}, ""}; }
    // Makes a new catalogue at each call, so the templates have to be written before it.
    StockCatalogue Catalogue() const { return StockCatalogue(Directories()); }

    // A template of `labels` labels 2 in by 1 in in one row.
    static std::string Template(const std::string& brand, const std::string& part, int labels) {
        // The pitch equals the width, so the labels touch: n of them take 2n inches. Four fit
        // across US Letter (8 of 8.5 in), five do not (10 in). Each template ends its line, which
        // the line numbers in the messages depend on.
        return "<Template brand=\"" + brand + "\" part=\"" + part +
               "\" size=\"US-Letter\"><Label-rectangle width=\"2in\" height=\"1in\"><Layout nx=\"" +
               std::to_string(labels) + "\" ny=\"1\" dx=\"2in\"/></Label-rectangle></Template>\n";
    }
    static std::string File(const std::string& templates) {
        return "<Glabels-templates>\n" + templates + "</Glabels-templates>\n";
    }

    test::StationDir dir;
};

TEST_F(StockCatalogueTest, TheUsersOwnComeBeforeTheBuiltInStocksAndTheSystemsAfterBoth) {
    // The same names carry different label counts in each place, so the count tells which template
    // answered: Avery L7160 has 2 labels here, 5 in the system's file and 21 built in.
    Own("mine.template", File(Template("Avery", "L7160", 2) + Template("Mine", "M1", 3)));
    System("sys-templates.xml", File(Template("Avery", "L7160", 5) + Template("Avery", "5160", 5) +
                                     Template("Mine", "M1", 5) + Template("Sys", "S1", 4)));
    const StockCatalogue catalogue = Catalogue();
    const auto perPage = [&](const char* name) {
        const StockCatalogue::Lookup found = catalogue.Find(name);
        // No page has -1 labels, so a name that finds nothing cannot pass for a match.
        return found.stock ? LabelsPerPage(*found.stock) : -1;
    };
    EXPECT_EQ(perPage("Avery L7160"), 2);  // the user's own
    EXPECT_EQ(perPage("Mine M1"), 3);
    EXPECT_EQ(perPage("avery 5160"), 30);  // built in
    // Case does not matter, and a hyphen may stand for the blank between brand and part.
    EXPECT_EQ(perPage("SYS-S1"), 4);       // the system's
    EXPECT_EQ(catalogue.Find("Strip").stock->kind, StockKind::Strip);
}

TEST_F(StockCatalogueTest, ANameThatFindsNoStockSaysWhy) {
    Own("mine.xml", File("<Template brand=\"Mine\" part=\"Bad\" size=\"A4\"><Label-rectangle width=\"x\" "
                         "height=\"1in\"><Layout/></Label-rectangle></Template>\n"));
    System("sys.xml", File("<Template brand=\"Sys\" part=\"Disc\" size=\"A4\"><Label-cd radius=\"2in\">"
                           "<Layout/></Label-cd></Template>\n"));
    // Find does not throw for any of these: it hands back a Lookup without a stock, whose problem
    // says why. An unknown name has no file to point to, while the other two give the file and
    // line of the template.
    const StockCatalogue catalogue = Catalogue();
    EXPECT_EQ(catalogue.Find("Avery L9999").problem, "unknown stock \"Avery L9999\"");
    EXPECT_EQ(
        catalogue.Find("sys disc").problem,
        "sys disc is a CD label; qslprint prints on rectangular labels only (" + dir.File("system/sys.xml") + ":2)");
    EXPECT_EQ(catalogue.Find("Mine Bad").problem,
              "Mine Bad: width \"x\" is not a length (" + dir.File("own/mine.xml") + ":2)");
    EXPECT_FALSE(catalogue.Find("Mine Bad").stock);
}

// The user's own template of a name is theirs even when it cannot be used:
// refused with its file and line, never replaced by the built-in geometry.
TEST_F(StockCatalogueTest, TheUsersOwnTemplateOfABuiltInNameWinsOrIsRefused) {
    Own("mine.xml", File("<Template brand=\"Avery\" part=\"L7160\" size=\"A4\"><Label-rectangle width=\"63.5mm\" "
                         "height=\"-38mm\"><Layout nx=\"3\" ny=\"7\"/></Label-rectangle></Template>\n"
                         "<Template brand=\"Avery\" part=\"L7161\" size=\"A4\"><Label-round radius=\"1in\">"
                         "<Layout/></Label-round></Template>\n"
                         "<Template brand=\"Avery\" part=\"L7163\" size=\"A4\"><Label-rectangle width=\"99mm\" "
                         "height=\"38mm\"><Layout nx=\"3\" dx=\"99mm\"/></Label-rectangle></Template>\n"));
    const std::string own = dir.File("own/mine.xml");
    // The whole catalogue and FindIn, which reads only what it needs, have to refuse the name in
    // the same words.
    for (const StockCatalogue::Lookup& found :
         {Catalogue().Find("Avery L7160"), StockCatalogue::FindIn(Directories(), "Avery L7160")}) {
        EXPECT_FALSE(found.stock);
        EXPECT_EQ(found.problem, "Avery L7160: height \"-38mm\" is out of range (" + own + ":2)");
    }
    EXPECT_EQ(StockCatalogue::FindIn(Directories(), "avery l7161").problem,
              "avery l7161 is a round label; qslprint prints on rectangular labels only (" + own + ":3)");
    EXPECT_EQ(StockCatalogue::FindIn(Directories(), "Avery L7163").problem,
              "Avery L7163: label 3 lies off the page (" + own + ":4)");
    // Bad templates spoil only their own names: one that the user's file does not hold still finds
    // the built-in stock.
    EXPECT_EQ(LabelsPerPage(*StockCatalogue::FindIn(Directories(), "Avery 5160").stock), 30);
}

// Looked up in no more files than it needs (that no system file is opened
// for a built-in name is shown under strace, in e2e_adif), a name finds
// the stock of the same precedence as in the whole catalogue.
TEST_F(StockCatalogueTest, FindingAStockFromTheFilesItNeedsKeepsThePrecedence) {
    // "Like" has no geometry of its own and refers to part S1 of its own brand. Two system
    // templates have that part: Sys S1 with 4 labels and Mine S1 with 2. The answer 2 below shows
    // that the brand counts, and that the search went on into the system's files although the name
    // was found in the user's.
    Own("mine.xml", File(Template("Mine", "M1", 3) + "<Template brand=\"Mine\" part=\"Like\" equiv=\"S1\"/>\n"));
    System("sys.xml", File(Template("Avery", "L7160", 5) + Template("Sys", "S1", 4) + Template("Mine", "S1", 2)));
    const TemplateDirectories directories = Directories();
    EXPECT_EQ(LabelsPerPage(*StockCatalogue::FindIn(directories, "Avery L7160").stock), 21);
    EXPECT_EQ(LabelsPerPage(*StockCatalogue::FindIn(directories, "Mine M1").stock), 3);
    EXPECT_EQ(LabelsPerPage(*StockCatalogue::FindIn(directories, "Sys S1").stock), 4);
    EXPECT_EQ(LabelsPerPage(*StockCatalogue::FindIn(directories, "Mine Like").stock),
              2);  // its product is the system's
    EXPECT_EQ(StockCatalogue::FindIn(directories, "Sys S2").problem, "unknown stock \"Sys S2\"");
}

TEST_F(StockCatalogueTest, WithoutHomeAnUnknownStockSaysTheUsersTemplatesWereNotLookedAt) {
    // The stock may well exist among templates that could not be reached, so "unknown stock" alone
    // would mislead. The reason is added both to the message and to the listing.
    TemplateDirectories directories{{}, {dir.File("system")}, "HOME is not set"};
    EXPECT_EQ(StockCatalogue::FindIn(directories, "Mine M1").problem,
              "unknown stock \"Mine M1\" (your own templates were not looked at: HOME is not set)");
    EXPECT_NE(StockCatalogue(directories).Listing().find("\nYour own templates were not looked at: HOME is not set.\n"),
              std::string::npos);
}

TEST_F(StockCatalogueTest, TheListingHasALineAStockThenWhatWasSkipped) {
    Own("mine.xml", File(Template("Mine", "M1", 3)));
    // One file covers the ways a system template can end up: S1 is listed, 5163 gives way to the
    // built-in one, Wide is listed as not used, and the two round ones are only counted.
    System("sys.xml", File(Template("Sys", "S1", 4) + Template("Avery", "5163", 1) + Template("Sys", "Wide", 5) +
                           "<Template brand=\"Sys\" part=\"R\" size=\"A4\"><Label-round radius=\"1in\"><Layout/>"
                           "</Label-round></Template>\n"
                           "<Template brand=\"Sys\" part=\"R2\" size=\"A4\"><Label-round radius=\"1in\"><Layout/>"
                           "</Label-round></Template>\n"));
    System("broken.xml", "<Glabels-templates><Template");
    const std::string listing = Catalogue().Listing();
    const auto line = [&](const std::string& start) {
        // Searching from the line break matches a name only at the start of a line. With breaks at
        // 50 and 60, the 9 characters from 51 on are returned; a name that is not there gives an
        // empty line and so a failed comparison.
        const std::size_t at = listing.find("\n" + start);
        return at == std::string::npos ? std::string() : listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    };
    // The heading has no line break before it, so the helper above cannot find it. The blanks are
    // compared as well, which pins the widths of the columns.
    EXPECT_EQ(listing.substr(0, listing.find('\n')), "Stock            Label                A page Paper        From");
    EXPECT_EQ(line("strip "), "strip            ESC/P strip               -              built in");
    EXPECT_EQ(line("Mine M1"), "Mine M1          2 x 1 in                  3 US Letter    own");
    EXPECT_EQ(line("Avery L7160"), "Avery L7160      63.5 x 38.1 mm           21 A4           built in");
    // 10 labels, not the 1 of the system's template: the geometry shown is that of the stock a
    // lookup would find.
    EXPECT_EQ(line("Avery 5163"), "Avery 5163       4 x 2 in                 10 US Letter    built in");
    EXPECT_EQ(line("Brother DK-11201"), "Brother DK-11201 90 x 29 mm             roll              built in");
    EXPECT_EQ(line("Sys S1"), "Sys S1           2 x 1 in                  4 US Letter    gLabels");
    // Five labels of 2 in do not go across US Letter.
    EXPECT_EQ(line("Sys Wide"),
              "Sys Wide         2 x 1 in                  5 US Letter    gLabels  not used: label 5 lies off the page");
    EXPECT_NE(listing.find("\nNot listed: 2 gLabels templates of other shapes (2 round); qslprint prints on "
                           "rectangular labels only.\n"),
              std::string::npos)
        << listing;
    // A file that cannot be parsed does not stop the listing. It is named with its line, and the
    // test stops at the bracket so as not to depend on the wording of the reason in it.
    EXPECT_NE(listing.find("\n  " + dir.File("system/broken.xml") + ":1: not well-formed XML ("), std::string::npos)
        << listing;
    // The built-in Avery 5163 is listed once: the system's of that name is hidden behind it.
    EXPECT_EQ(listing.find("Avery 5163", listing.find("Avery 5163") + 1), std::string::npos);
}

}  // namespace
}  // namespace qsl::sheets
