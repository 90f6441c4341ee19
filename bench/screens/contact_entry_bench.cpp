// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the keys of whole 50-contact batches through the contact entry screen
// as fast as they come, drawing each frame through the renderer the way the
// terminal would before every key wait, and reports the time per contact and
// per key and the bytes sent to the terminal per contact, as rows of the
// README's performance table.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/renderer.h"
#include "screens/contact_entry.h"
#include "shared/figure_table.h"
#include "support/picture_file.h"

namespace {

using qsl::Key;

// Keys from a fixed list; with `render` set, every wait draws the frame.
class FeedIo : public qsl::ConsoleIo {
public:
    FeedIo(const std::vector<Key>& keys, bool render) : keys_(keys), render_(render) {}

    Key ReadKey(qsl::Screen& screen) override {
        Draw(screen);
        if (next_ == keys_.size()) std::abort();  // the script must end the batch
        return keys_[next_++];
    }
    void Pause(qsl::Screen& screen, int) override { Draw(screen); }
    void DiscardKeys() override {}

    void Rewind() { next_ = 0; }
    long long bytes = 0;

private:
    void Draw(qsl::Screen& screen) {
        const int beeps = screen.TakeBeeps();
        if (render_) bytes += static_cast<long long>(qsl::Render(frame_, screen, beeps).size());
    }

    const std::vector<Key>& keys_;
    std::size_t next_ = 0;
    bool render_;
    qsl::TerminalFrame frame_;
};

void Type(std::vector<Key>& keys, const std::string& text) {
    for (unsigned char c : text) keys.push_back(Key::Char(c));
}

// One batch: the header, 50 contacts, and "N" at the batch-full prompt.
std::vector<Key> BatchKeys() {
    std::vector<Key> keys;
    Type(keys, "03-III-89\r14.205\rSSB\r");
    for (int n = 1; n <= qsl::ContactBatch::kSlots; ++n) {
        Type(keys, "DL" + std::to_string(n) + "ABC\r" + std::to_string(1200 + n) + "\r599\r");
        Type(keys, n % 2 ? "P" : "T");
        Type(keys, "Y");
    }
    Type(keys, "N\r");
    return keys;
}

void WritePicture(const char* name) {
    const std::string bytes = qsl::test::PictureOf(2000, [](int cell) {
        return std::pair<char, std::uint8_t>{cell % 7 ? ' ' : '\xC4', cell % 3 ? 0x1F : 0x07};
    });
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Figures {
    double secondsPerBatch;
    long long bytesPerBatch;
};

Figures Measure(const std::vector<Key>& keys, bool render, int batches) {
    FeedIo io(keys, render);
    qsl::TextConsole console(io);
    qsl::ContactBatch batch;
    qsl::StationProfile profile;
    qsl::SetDefaultPhrases(profile);
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < batches; ++run) {
        io.Rewind();
        if (qsl::ContactEntry(console, batch, profile) != qsl::EntryOutcome::MainMenu) std::abort();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count() / batches, io.bytes / batches};
}

}  // namespace

int main(int argc, char** argv) {
    const int batches = argc > 1 ? std::atoi(argv[1]) : 200;
    if (batches < 1) {
        std::fprintf(stderr, "usage: bench_screens [batches]\n");
        return 2;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "qsl-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    WritePicture("scr3.ovr");
    WritePicture("SCR6.OVR");

    const std::vector<Key> keys = BatchKeys();
    const double contacts = qsl::ContactBatch::kSlots;
    const double keyCount = static_cast<double>(keys.size());
    const qsl::bench::FigureTable table("bench_screens");
    table.Head();
    for (bool render : {false, true}) {
        const Figures f = Measure(keys, render, batches);
        std::string measured = qsl::bench::Format(
            "%.2f us a contact, %.3f us a key", f.secondsPerBatch * 1e6 / contacts, f.secondsPerBatch * 1e6 / keyCount);
        if (render)
            measured += qsl::bench::Format(", %.0f bytes a contact", static_cast<double>(f.bytesPerBatch) / contacts);
        table.Row(qsl::bench::Format("keying %d batches of %d contacts (%zu keys each), in process: %s", batches,
                                     qsl::ContactBatch::kSlots, keys.size(),
                                     render ? "the screen model and the drawing" : "the screen model alone"),
                  measured);
    }

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return 0;
}
