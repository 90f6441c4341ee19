// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The form in which every benchmark prints its figures: the rows of the
// README's performance table, each naming the benchmark that gives it,
//
//   | What | Measured | Peer or floor | Aim | Benchmark |
//
// so that bringing the table up to date is a copy of the rows a run printed.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace qsl::bench {

class FigureTable {
public:
    // `command`: the benchmark as the README names it ("bench_adif").
    explicit FigureTable(std::string command) : command_(std::move(command)) {}

    // The table's head, once before the rows.
    void Head() const {
        std::printf("| What | Measured | Peer or floor | Aim | Benchmark |\n| --- | --- | --- | --- | --- |\n");
    }

    void Row(std::string_view what, std::string_view measured, std::string_view beside = {},
             std::string_view aim = {}) const {
        std::string line = "| ";
        for (const std::string_view cell : {what, measured, beside, aim}) {
            // A '|' in a cell, also inside `code`, would end the cell.
            for (const char c : cell) c == '|' ? line.append("\\|") : line.append(1, c);
            line.append(" | ");
        }
        line += "`" + command_ + "` |\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    std::string command_;
};

// printf into a string, for the cells of a row.
[[gnu::format(printf, 1, 2)]] inline std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// A ratio as the table gives it: "1.08 times".
inline std::string Times(double ours, double theirs) {
    return theirs > 0 ? Format("%.2f times", ours / theirs) : std::string("no ratio");
}

}  // namespace qsl::bench
