// bench_stops [RUNS]: the real qslprint in a pseudo-terminal, sent SIGTERM
// where a stop from outside used to wait, timed from the signal to the end
// of the process:
//   - at the menu while nobody reads the terminal, after 300 resizes have
//     piled whole redraws up in it;
//   - one second into a print run to a plain file "LPT1" whose labels hold
//     four profile values of 1 MiB each (the run writes over 4 MiB).
// Prints the median and the worst of RUNS runs (default 5) of each.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/profile_line.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// A station directory of its own, removed afterwards.
struct Station {
    explicit Station(const std::string& value) {
        std::string pattern = (fs::temp_directory_path() / "qsl-bench-stops-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
        path = pattern;
        for (const auto& entry : fs::directory_iterator(QSL_SCREENS_DIR)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".ovr" || extension == ".OVR") fs::copy_file(entry.path(), path / entry.path().filename());
        }
        std::ofstream(path / "INFO.DTA", std::ios::binary) << qsl::test::ProfileLine(value, value, value, value);
        std::ofstream(path / "LPT1", std::ios::binary).flush();
    }
    ~Station() { fs::remove_all(path); }
    fs::path path;
};

struct Run {
    pid_t pid = -1;
    int master = -1;
    std::string output;

    explicit Run(const Station& station) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) Fail("forkpty");
        if (pid == 0) {
            if (::chdir(station.path.c_str()) != 0) ::_exit(127);
            ::setenv("QSLPRINT_PAUSE_STEP_US", "100", 1);
            ::execl(QSL_BINARY, QSL_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Run() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(master);
    }

    void Pump(std::chrono::milliseconds wait) {
        pollfd in{master, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(wait.count())) <= 0) return;
        char buffer[65536];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
    }
    void WaitFor(const std::string& text) {
        const auto end = Clock::now() + 20s;
        while (output.find(text) == std::string::npos) {
            if (Clock::now() > end) Fail("the expected screen did not come");
            Pump(10ms);
        }
    }
    void Send(const std::string& bytes) {
        if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write");
    }
    // SIGTERM, then the time to the end; the terminal is read meanwhile
    // only if `reading`.
    double StopSeconds(bool reading) {
        const Clock::time_point sent = Clock::now();
        ::kill(pid, SIGTERM);
        for (;;) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return std::chrono::duration<double>(Clock::now() - sent).count();
            }
            if (Clock::now() - sent > 60s) Fail("still running a minute after SIGTERM");
            if (reading) Pump(1ms);
            else std::this_thread::sleep_for(1ms);
        }
    }
};

double StalledTerminal() {
    Station station("X");
    Run run(station);
    run.WaitFor("PLEASE MAKE YOUR SELECTION");
    for (int i = 0; i < 300; ++i) {
        ::kill(run.pid, SIGWINCH);
        std::this_thread::sleep_for(2ms);
    }
    return run.StopSeconds(false);
}

double LongPrint(std::uintmax_t& printed) {
    Station station(std::string(1 << 20, 'W'));
    Run run(station);
    run.WaitFor("PLEASE MAKE YOUR SELECTION");
    run.Send("1\r3-III-89\r14.070\rCW\rDL1X\r1200\r599\rPY");
    run.WaitFor("Is Everything Correct");
    run.Send("P\r");
    const fs::path printer = station.path / "LPT1";
    while (fs::file_size(printer) == 0) run.Pump(1ms);
    const auto end = Clock::now() + 1s;
    while (Clock::now() < end) run.Pump(10ms);
    const double seconds = run.StopSeconds(true);
    printed = fs::file_size(printer);
    return seconds;
}

void Report(const char* what, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    std::printf("%-58s median %7.3f s   worst %7.3f s\n", what, seconds[seconds.size() / 2], seconds.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> stalled, print;
    std::uintmax_t printed = 0, mostPrinted = 0;
    for (int i = 0; i < runs; ++i) {
        stalled.push_back(StalledTerminal());
        print.push_back(LongPrint(printed));
        mostPrinted = std::max(mostPrinted, printed);
    }
    std::printf("SIGTERM to the end of qslprint, %d runs each:\n", runs);
    Report("terminal taking no output, 300 redraws piled up", stalled);
    Report("1 s into a print run of over 4 MiB to a plain file", print);
    std::printf("%-58s %ju bytes at most\n", "  printed before the stop", mostPrinted);
    return 0;
}
