// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/call_list.h"

#include <algorithm>
#include <numeric>

#include "countries/callsign.h"
#include "files/failure.h"
#include "files/file_io.h"
#include "text/ascii.h"
#include "text/quoted_value.h"

namespace qsl::qsladif {

namespace {

// A list of calls is a few thousand lines; one much larger is something else.
constexpr std::size_t kLargestCallList = 16 << 20;

// The first column of a line: up to a comma, a semicolon or a tab, without
// the quotes of a CSV.
std::string_view FirstColumn(std::string_view line) {
    // Without a separator find_first_of gives npos, and substr then takes the whole line.
    line = TrimBlanks(line.substr(0, line.find_first_of(",;\t")));
    // Two characters at least, as a lone quote is both front and back, and size() - 2 would wrap
    // around.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    return TrimBlanks(line);
}

}  // namespace

CallList CallList::Read(const std::string& path, std::ostream& err) {
    std::string text;
    try {
        const ReadFile file = OpenPlainFile(path);
        text = ReadToEnd(file.handle.get(), kLargestCallList);
    } catch (const Failure& failure) {
        // The disk's message, or the refusal of what is no plain file.
        throw Failure("--calls " + path + ": " + failure.what());
    }
    // The limit is 16 << 20 bytes, 16 MiB; a file of exactly that size still passes.
    if (text.size() > kLargestCallList) throw Failure("--calls " + path + ": too large for a list of calls");

    CallList list;
    list.path_ = path;
    int lineNumber = 0;
    for (std::string_view rest = text; !rest.empty();) {
        // Counted before anything is skipped, so that the numbers told are those of the file, with
        // its blank and comment lines.
        ++lineNumber;
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line end gives npos; taking off all that is left ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        line = line.substr(0, line.find('#'));
        const std::string_view column = FirstColumn(line);
        if (column.empty()) continue;
        const std::string call = countries::NormalCall(column);
        // The test is on the normalised call, but the message quotes the column as the file has
        // it, to be found there.
        if (!countries::IsCallsign(call)) {
            err << "qsladif: " << path << ":" << lineNumber << ": not a callsign, skipped: " << QuotedValue(column)
                << "\n";
            continue;
        }
        // emplace refuses a call already held, so its first place stands, and calls_, lines_ and
        // places_ grow together: A, B, A gives A place 0 and B place 1. The place is the size
        // before the call is added.
        if (list.places_.emplace(call, list.calls_.size()).second) {
            list.calls_.push_back(call);
            list.lines_.push_back(lineNumber);
        }
    }
    if (list.calls_.empty()) throw Failure("--calls " + path + ": no call in it");
    return list;
}

// Normalises the call as Read did for its keys; without that, a call in small letters would not be
// found.
std::optional<std::size_t> CallList::PlaceOf(std::string_view call) const {
    const auto found = places_.find(countries::NormalCall(call));
    if (found == places_.end()) return std::nullopt;
    return found->second;
}

// Sorts indices by place; a call not in the file gets calls_.size(), one past the last place, and
// so goes to the end. With the file X, Y and the records Y, Z, X, Y the places are 1, 2, 0, 1 and
// the order 2, 0, 3, 1: X, both of Y as they came, then Z.
void CallList::Arrange(std::vector<adif::Record>& records) const {
    std::vector<std::size_t> places(records.size());
    for (std::size_t at = 0; at < records.size(); ++at)
        places[at] = PlaceOf(records[at].Value("CALL")).value_or(calls_.size());
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&places](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    std::vector<adif::Record> arranged;
    arranged.reserve(records.size());
    // order holds each index once, so no record is moved from twice.
    for (const std::size_t at : order) arranged.push_back(std::move(records[at]));
    records = std::move(arranged);
}

void CallList::TellCallsWithoutContact(const std::vector<adif::Record>& records, std::ostream& err) const {
    // A flag for each place in the file; several contacts with one call set the same flag.
    std::vector<bool> met(calls_.size());
    for (const adif::Record& record : records)
        if (const std::optional<std::size_t> place = PlaceOf(record.Value("CALL"))) met[*place] = true;
    for (std::size_t at = 0; at < calls_.size(); ++at)
        if (!met[at])
            err << "qsladif: " << path_ << ":" << lines_[at] << ": " << calls_[at] << ": no contact in the logs\n";
}

}  // namespace qsl::qsladif
