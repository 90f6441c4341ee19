// SPDX-License-Identifier: GPL-3.0-or-later
// The round trip of a logger's log: a QLog file of 100,000 contacts of
// which 300 are to send, printed on Avery L7160 through a raw queue of a
// cupsd started for the purpose and the 300 rows marked sent
// (`qsladif qlog:FILE --stock "Avery L7160"`), beside the same run from an
// ADIF export of the same 300 contacts. Each run is the whole program, from
// its start to its end; the log is put back between runs. Needs root, as
// the test server does.
//
//   build/bench/loggers/bench_loggers [RUNS]   (default 5)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cups/cups_server.h"
#include "loggers/logger_tables.h"
#include "support/profile_line.h"
#include "support/run_command.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kContacts = 100000;
constexpr int kToSend = 300;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Call(int i) {
    return "Q" + std::to_string(i % 10) + "X" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
}

// The contacts: every 333rd of the first 99,900 to send, the rest sent.
std::vector<qsl::test::LoggedQso> Contacts() {
    std::vector<qsl::test::LoggedQso> contacts(kContacts);
    for (int i = 0; i < kContacts; ++i) {
        qsl::test::LoggedQso& qso = contacts[i];
        qso.call = Call(i);
        char date[16];
        std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + i % 12, 1 + i % 28);
        qso.date = date;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i % 24, i % 60, (i / 60) % 60);
        qso.time = time;
        const bool toSend = i % 333 == 0 && i / 333 < kToSend;
        qso.mark = toSend ? "R" : "Y";
        if (!toSend) qso.markDate = "2026-12-31";
    }
    return contacts;
}

// The ADIF export of the contacts to send.
std::string Export(const std::vector<qsl::test::LoggedQso>& contacts) {
    std::string adi = "export\n<EOH>\n";
    const auto field = [&adi](const char* name, const std::string& value) {
        adi += "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    for (const qsl::test::LoggedQso& qso : contacts) {
        if (qso.mark != "R") continue;
        field("CALL", qso.call);
        field("QSO_DATE", qso.date.substr(0, 4) + qso.date.substr(5, 2) + qso.date.substr(8, 2));
        field("TIME_ON", qso.time.substr(0, 2) + qso.time.substr(3, 2) + qso.time.substr(6, 2));
        field("BAND", qso.band);
        field("FREQ", qso.freq);
        field("MODE", qso.mode);
        field("RST_SENT", qso.rst);
        field("QSL_SENT", "R");
        adi += "<EOR>\n";
    }
    return adi;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Figures {
    std::vector<double> ms;
    double Mean() const {
        double sum = 0;
        for (double x : ms) sum += x;
        return sum / static_cast<double>(ms.size());
    }
    double Worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!qsl::test::CupsServer::CanRun()) {
        std::fputs("bench_loggers: needs root and cupsd, as the test server does\n", stderr);
        return 1;
    }
    qsl::test::CupsServer server;
    server.AddRawQueue("bench");
    char pattern[] = "/tmp/qsl-bench-loggers-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    const fs::path station = dir / "station";
    fs::create_directory(station);
    Write(station / "INFO.DTA", qsl::test::kTomProfileLine);
    fs::create_symlink("cups:bench", station / "LPT1");
    const std::vector<qsl::test::LoggedQso> contacts = Contacts();
    const std::string log = (dir / "qlog.db").string();
    qsl::test::MakeQlogFile(log, contacts);
    Write(dir / "export.adi", Export(contacts));

    const auto run = [&](const std::string& source, Figures& figures) {
        for (const char* file : {"PRINTED.ADI", "PRINTED.IDX", "PENDING.ADI", "LOGMARKS.ADI", "NEXTLABEL.DTA"})
            fs::remove(station / file);
        const Clock::time_point start = Clock::now();
        const qsl::test::CommandResult result =
            qsl::test::RunCommand({QSLADIF_BINARY, source, "--stock", "Avery L7160"}, station.string());
        figures.ms.push_back(Ms(Clock::now() - start));
        if (result.status != 0) {
            std::fprintf(stderr, "bench_loggers: %s: %s", source.c_str(), result.err.c_str());
            std::exit(1);
        }
    };
    Figures fromLog, fromExport;
    std::string marked;
    for (int i = 0; i < runs; ++i) {
        run("qlog:" + log, fromLog);
        marked = qsl::test::SqliteQuery(log, "SELECT count(*) FROM contacts WHERE qsl_sdate <> '2026-12-31'");
        qsl::test::SqliteQuery(log,
                               "UPDATE contacts SET qsl_sent = 'R', qsl_sdate = NULL, qsl_sent_via = NULL "
                               "WHERE qsl_sdate <> '2026-12-31'");
        run((dir / "export.adi").string(), fromExport);
    }
    fs::remove_all(dir);
    std::printf("%d runs each: %d labels on Avery L7160 through a raw CUPS queue\n", runs, kToSend);
    std::printf("rows marked sent by the last run from the log: %s", marked.c_str());
    std::printf("from the QLog file of %d contacts, marked: mean %.0f ms, worst %.0f ms\n", kContacts, fromLog.Mean(),
                fromLog.Worst());
    std::printf("from an ADIF export of the %d:       mean %.0f ms, worst %.0f ms\n", kToSend, fromExport.Mean(),
                fromExport.Worst());
    std::printf("the log's round trip beyond the export's: %.0f ms\n", fromLog.Mean() - fromExport.Mean());
    return 0;
}
