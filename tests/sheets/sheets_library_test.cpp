// SPDX-License-Identifier: GPL-3.0-or-later
// The page library as the programs load it (dlopen, through the run path),
// and the ways its PDF leaves: a file by the safe save, a descriptor.

#include "sheets/sheets_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/pdf_text.h"
#include "support/run_command.h"
#include "support/station_dir.h"

namespace qsl::sheets {
namespace {

// No template directory of the user's: the tests do not read the home's.
const TemplateDirectories kNoTemplates;

PageRun OneLabel(const char* stock, std::vector<std::string> lines) {
    PageRun run;
    run.stock = *FindBuiltInStock(stock);
    PageLabel label;
    label.lines.push_back({true, lines.at(0)});
    for (std::size_t at = 1; at < lines.size(); ++at) label.lines.push_back({false, lines[at]});
    run.labels.push_back(label);
    return run;
}

TEST(SheetsLibrary, IsLoadedThroughTheRunPathAndSpeaksThroughItsTable) {
    const SheetsLibrary library;
    EXPECT_EQ(StockName(library.FindStock("avery-l7160", kNoTemplates)), "Avery L7160");
    EXPECT_EQ(library.FindStock("Strip", kNoTemplates).kind, StockKind::Strip);
    // A failure inside the library comes out as a Failure with its text.
    EXPECT_EQ(test::FailureOf([&] { library.FindStock("Avery L9999", kNoTemplates); }),
              "unknown stock \"Avery L9999\"");
    EXPECT_NE(library.ListStocks(kNoTemplates).find("\nAvery L7160 "), std::string::npos);
    const std::string outline = library.DrawOutline({*FindBuiltInStock("Avery 5160"), 0, 0, kDefaultFont});
    EXPECT_EQ(test::ReadPdfText(outline).Find("29").size(), 1u);  // a label's number (the rulers number centimetres)
}

// The signals blocked in a thread of this process, from /proc; nothing
// when the thread has gone, or went while its status was read: the kernel
// then shows no mask, and a signal queue limit of 0.
std::optional<std::uint64_t> BlockedSignals(const std::filesystem::path& task) {
    std::ifstream status(task / "status");
    std::optional<std::uint64_t> blocked;
    bool alive = false;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigQ:")) alive = line.substr(line.find('/') + 1) != "0";
        if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    return alive ? blocked : std::nullopt;
}

// Whatever threads the library starts (pango starts short-lived ones at its
// first layouts) take none of the signals that the program handles: those
// go to the program's own thread, whose mask is as it was after each call.
// A watcher looks at every thread that turns up while the library works.
TEST(SheetsLibrary, ItsThreadsTakeNoSignalFromOutside) {
    const std::string self = std::to_string(::gettid());
    const std::optional<std::uint64_t> before = BlockedSignals("/proc/self/task/" + self);
    ASSERT_TRUE(before);
    std::atomic<bool> done = false;
    std::map<std::string, std::uint64_t> seen;  // by thread, the signals it blocks
    std::thread watcher([&] {
        const std::string own = std::to_string(::gettid());
        while (!done)
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
                const std::string name = task.path().filename();
                if (name == self || name == own || seen.contains(name)) continue;
                if (const std::optional<std::uint64_t> blocked = BlockedSignals(task.path())) seen[name] = *blocked;
            }
    });
    {
        const SheetsLibrary library;
        std::string pdf;
        for (const char* stock : {"Avery L7160", "Avery 5160", "Brother DK-11201"}) {
            library.DrawLabels(OneLabel(stock, {"* *  Q1XYZ  * *", "Confirming our two way SSB contact"}), pdf);
            library.DrawOutline({*FindBuiltInStock(stock), 0, 0, kDefaultFont});
            EXPECT_EQ(BlockedSignals("/proc/self/task/" + self), before);
        }
    }
    done = true;
    watcher.join();
    for (const auto& [thread, blocked] : seen) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGUSR1, SIGALRM})
            EXPECT_NE(blocked & (std::uint64_t{1} << (signal - 1)), 0u) << "signal " << signal << " in " << thread;
    }
    RecordProperty("threads_seen", static_cast<int>(seen.size()));
}

TEST(SheetsLibrary, TheStationsStockIsFoundOrTheMessageNamesTheLineThatNamedIt) {
    const SheetsLibrary library;
    const auto stock = [&](const char* text) {
        return FindStationStock(library, ParseStationSettings(text, "qslprint.conf"), kNoTemplates);
    };
    EXPECT_EQ(StockName(stock("# laser\nstock = avery 5160\n")), "Avery 5160");
    EXPECT_EQ(stock("").kind, StockKind::Strip);
    EXPECT_EQ(test::FailureOf([&] { stock("offset = 1,1\nstock = Avery L9999\n"); }),
              "qslprint.conf:2: unknown stock \"Avery L9999\"");
}

// The texts are UTF-8, drawn as their characters whatever the script; a
// letter and the combining mark after it are drawn (and read back) as the
// one accented letter.
TEST(SheetsLibrary, TextsInUtf8ReachThePageAsTheirCharacters) {
    const SheetsLibrary library;
    std::string pdf;
    const PageReport report =
        library.DrawLabels(OneLabel("Avery L7160", {"* *  Q1XYZ  * *", "Łukasz Ζεπ Жук Zoé № 90°"}), pdf);
    EXPECT_EQ(report.labelsUsed, 1);
    std::string words;
    for (const test::PdfWord& word : test::ReadPdfText(pdf).words) words += word.text + " ";
    EXPECT_EQ(words, "* * Q1XYZ * * Łukasz Ζεπ Жук Zoé № 90° ");
}

TEST(SheetsLibrary, AFileOrAnotherLibraryThatIsNotOursIsRefused) {
    EXPECT_EQ(test::FailureOf([] {
                  SheetsLibrary("/nonexistent/libqslsheets.so");
              }).rfind("The page library cannot be loaded: /nonexistent/libqslsheets.so: ", 0),
              0u);
    EXPECT_EQ(test::FailureOf([] { SheetsLibrary("libm.so.6"); }), "The page library libm.so.6 is not qslprint's");
}

TEST(SheetsLibrary, ARunIsDrawnWholeOrNotAtAll) {
    const SheetsLibrary library;
    std::string pdf;
    const PageReport report = library.DrawLabels(OneLabel("Avery 5160", {"Q1XYZ", "73"}), pdf);
    EXPECT_EQ(report.pages, 1);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(test::ReadPdfText(pdf).words.size(), 2u);

    PageRun bad = OneLabel("Avery 5160", {"Q1XYZ"});
    bad.font = "No Such Font Family";
    std::string none;
    EXPECT_EQ(test::FailureOf([&] { library.DrawLabels(bad, none); }),
              "the font \"No Such Font Family\" is not installed");
    EXPECT_EQ(none, "");
}

// A station that prints on the strip must start as it always did: the
// programs load the page library at the first page run, never at the start.
TEST(SheetsLibrary, TheProgramsDoNotLinkCairoPangoFontconfigOrExpat) {
    for (const char* program : {QSLPRINT_BINARY, QSLADIF_BINARY}) {
        const test::CommandResult ldd = test::RunCommand({"/usr/bin/ldd", program});
        ASSERT_EQ(ldd.status, 0) << ldd.err;
        for (const char* library : {"libcairo", "libpango", "libfontconfig", "libexpat", "libqslsheets", "libglib"})
            EXPECT_EQ(ldd.out.find(library), std::string::npos) << program << " links " << library << ":\n" << ldd.out;
    }
}

}  // namespace
}  // namespace qsl::sheets
