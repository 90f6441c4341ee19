// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the ADI reader as the content of a log file. The
// reader never throws and reports every problem inside the file; what it
// read, written again, reads back the same with no problem; the part up to
// the end of its last record reads as the same records, read piece
// by piece it reads as it does whole, and every value turns into code page
// 437 without a control byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif.h"
#include "adif/code_page.h"
#include "fuzz_check.h"

using qsl::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qsl::adif::File file = qsl::adif::Read(bytes);

    std::size_t lastRecord = 0;
    for (const qsl::adif::Problem& problem : file.problems) {
        Require(problem.offset < size, "a problem lies inside the file");
        Require(problem.record > lastRecord, "problems come in record order");
        lastRecord = problem.record;
    }
    for (const qsl::adif::Record& record : file.records) {
        for (const qsl::adif::FieldView field : record.fields()) {
            Require(qsl::adif::IsFieldName(field.name), "a field read has a name a tag can hold");
            for (unsigned char c : qsl::adif::ToCp437(field.value))
                Require(c >= 0x20, "no control byte reaches a label");
        }
    }

    try {
        const qsl::adif::File back = qsl::adif::Read(qsl::adif::Write(file));
        Require(back.problems.empty(), "a written file reads without a problem");
        Require(back.records == file.records, "written records read back the same");
        Require(back.headerFields == file.headerFields, "written header fields read back the same");
    } catch (const std::invalid_argument&) {
        Require(false, "what the reader read, the writer can write");
    }

    // Read in pieces of a few bytes, the file reads as it does whole.
    const std::size_t piece = 1 + size % 13;
    std::size_t at = 0;
    std::vector<qsl::adif::Record> streamed;
    const qsl::adif::File pieces = qsl::adif::ReadStream(
        [&](char* buffer, std::size_t room) {
            const std::size_t count = std::min(room, size - at);
            std::copy_n(bytes.data() + at, count, buffer);
            at += count;
            return count;
        },
        [&streamed](const qsl::adif::RecordView& record) { streamed.emplace_back(record); },
        qsl::adif::Start::FileStart, piece);
    Require(streamed == file.records, "a file read in pieces holds the same records");
    Require(pieces.endsOpen == file.endsOpen, "a file read in pieces ends the same way");
    Require(pieces.valueShortBy == file.valueShortBy, "a file read in pieces ends as far short");
    Require(pieces.hasHeader == file.hasHeader && pieces.headerFields == file.headerFields &&
                pieces.headerText == file.headerText,
            "a file read in pieces has the same header");
    Require(pieces.endOfLastRecord == file.endOfLastRecord, "a file read in pieces ends its records at one place");
    Require(pieces.problems.size() == file.problems.size(), "a file read in pieces has the same problems");
    for (std::size_t i = 0; i < file.problems.size() && i < pieces.problems.size(); ++i)
        Require(pieces.problems[i].Text() == file.problems[i].Text(),
                "a file read in pieces has its problems at one place");

    const std::size_t whole = file.endOfLastRecord;
    Require(whole <= size, "the whole part lies inside the file");
    Require(qsl::adif::Read(bytes.substr(0, whole)).records == file.records, "the whole part holds every record");
    return 0;
}
