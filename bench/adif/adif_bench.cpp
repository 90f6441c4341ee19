// bench_adif: qsladif on a log of 100,000 contacts (made here, in the shape
// a desktop FT8 program writes), selecting a few hundred of them. Runs the
// real binary and weighs its wall time and peak resident memory, then the
// reader alone in this process.
//
//   build/bench/adif/bench_adif [RECORDS]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "adif/adif.h"

namespace {

// One contact a minute from 2025-01-01 on, spread over bands and modes.
std::string MakeLog(int records) {
    static const char* kModes[][2] = {{"FT8", ""}, {"MFSK", "FT4"}, {"CW", ""}, {"SSB", "USB"}};
    static const char* kBands[][2] = {
        {"20m", "14.074000"}, {"40m", "7.074000"}, {"80m", "3.573000"}, {"15m", "21.074000"}};
    std::string out = "ADIF Export\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<eoh>\n";
    out.reserve(static_cast<std::size_t>(records) * 260);
    auto field = [&out](const char* name, const std::string& value) {
        out += "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    for (int i = 0; i < records; ++i) {
        const int day = i / 1440;  // one contact a minute
        const int month = 1 + day / 28 % 12, year = 2025 + day / (28 * 12);
        char date[16], time[16], call[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, 1 + day % 28);
        std::snprintf(time, sizeof time, "%02d%02d00", i / 60 % 24, i % 60);
        std::snprintf(call, sizeof call, "Q%dX%c%c", i % 10, 'A' + i / 10 % 26, 'A' + i / 260 % 26);
        field("call", call);
        field("gridsquare", "JO62");
        field("mode", kModes[i % 4][0]);
        if (*kModes[i % 4][1]) field("submode", kModes[i % 4][1]);
        field("rst_sent", "-10");
        field("rst_rcvd", "-12");
        field("qso_date", date);
        field("time_on", time);
        field("qso_date_off", date);
        field("time_off", time);
        field("band", kBands[i / 7 % 4][0]);
        field("freq", kBands[i / 7 % 4][1]);
        field("station_callsign", "Q9ABC");
        field("my_gridsquare", "JO31AB");
        if (i % 3 == 0) field("qsl_sent", "Y");
        out += "<eor>\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-adif-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string log = MakeLog(records);
    const std::filesystem::path path = dir / "wsjtx_log.adi";
    std::ofstream(path, std::ios::binary) << log;

    // The binary: list the FT4 contacts of one month, not sent yet.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen((dir / "list.txt").c_str(), "w", stdout)) _exit(126);
        ::execl(QSLADIF_BINARY, "qsladif", path.c_str(), "--list", "--mode", "FT4", "--since", "2025-03-01", "--until",
                "2025-03-28", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::ifstream listed(dir / "list.txt");
    int lines = -1;  // the heading
    for (std::string line; std::getline(listed, line);) ++lines;

    // The reader alone, every record kept.
    const auto readStart = std::chrono::steady_clock::now();
    const qsl::adif::File file = qsl::adif::Read(log);
    const double read = std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();

    std::printf("log: %d records, %.1f MiB\n", records, log.size() / 1048576.0);
    std::printf("| What | Measured | Aim |\n| --- | --- | --- |\n");
    std::printf("| qsladif --list selecting %d, wall time | %.3f s (exit %d) | under 1 s |\n", lines, wall,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("| qsladif peak resident memory | %.1f MiB | under 64 MiB |\n", usage.ru_maxrss / 1024.0);
    std::printf("| the reader alone, in process (%zu records kept) | %.3f s | |\n", file.records.size(), read);
    std::filesystem::remove_all(dir);
    return 0;
}
