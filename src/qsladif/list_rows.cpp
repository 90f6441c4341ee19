// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/list_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "adif/code_page.h"
#include "adif/qso_fields.h"
#include "cli/standard_options.h"
#include "countries/card_route.h"
#include "files/failure.h"
#include "journal/contact_adif.h"
#include "qsladif/log_marks.h"
#include "qsladif/selection.h"
#include "qsladif/sort_order.h"
#include "text/cp437.h"

namespace qsl::qsladif {

namespace {

constexpr std::string_view kListHeading =
    "DATE        TIME  CALL        COUNTRY VIA         BAND    FREQ        MODE    RST   QSL_SENT  PRINTED\n";

// Appends a value as it shows on a terminal: as the label would print it,
// in UTF-8, and padded with blanks to `width` characters (at least one
// blank when it is longer; none with width 0).
void AppendShown(std::string& out, std::string_view value, std::size_t width = 0) {
    std::size_t shown = 0;
    if (std::ranges::all_of(value, [](unsigned char c) { return c >= 0x20 && c < 0x7F; })) {
        out += value;
        shown = value.size();
    } else {
        for (unsigned char c : adif::ToCp437(value)) {
            out += cp437::ToUtf8(c);
            ++shown;
        }
    }
    if (width > 0) out.append(shown < width ? width - shown : 1, ' ');
}

// One column of a row of --list: its value, and the width it is padded to.
struct Column {
    std::string_view value;
    std::size_t width = 0;
};

// The rows of --list as they are made, written in place (without the zero
// fill of a string that grows), until they go to standard output.
class Rows {
public:
    // Room for at least `bytes` more, where the rows end now.
    char* Room(std::size_t bytes) {
        if (capacity_ - size_ < bytes) {
            capacity_ = std::max(size_ + bytes, 2 * capacity_);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity_);
            if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
        }
        return bytes_.get() + size_;
    }
    // The rows now end at `end`, in the room given last.
    void End(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Append(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    std::string_view text() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void Clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

// Copies `value` to `to`, in a few word moves when it is short, as the
// values of a row are.
[[gnu::always_inline]] inline void CopyValue(char* to, std::string_view value) {
    const char* const from = value.data();
    const std::size_t size = value.size();
    const auto move = [to, from](std::size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        move(0, std::uint64_t{});
        move(size - 8, std::uint64_t{});
    } else if (size >= 4) {
        move(0, std::uint32_t{});
        move(size - 4, std::uint32_t{});
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// True when the bytes are printable ASCII alone, eight at a time (the last
// eight may cover bytes looked at already): none below a blank, none from
// DEL on. At least eight bytes.
bool PlainBytes(const char* bytes, std::size_t size) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    const auto odd = [](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        // The high bit of a byte below 0x20 (borrowed from), or of a byte
        // of 0x7F or more (itself, or carried into).
        return ((word - kEachByte * 0x20) & ~word) | ((word + kEachByte * (0x80 - 0x7F)) | word);
    };
    std::uint64_t seen = 0;
    for (std::size_t at = 0; at + 8 < size; at += 8) seen |= odd(bytes + at);
    seen |= odd(bytes + size - 8);
    return (seen & kEachByte * 0x80) == 0;
}

// Appends the columns as AppendShown does, and a line end. A row of
// printable ASCII alone, as nearly all are, is made in place: its values
// copied over blanks.
void AppendColumns(Rows& rows, std::span<const Column> columns) {
    constexpr std::size_t kBlanked = 16;  // blanked at the start of each padded column
    std::size_t most = 1;
    for (const Column& column : columns) most += std::max(column.value.size() + 1, column.width);
    char* const start = rows.Room(most + kBlanked);
    char* at = start;
    for (const Column& column : columns) {
        const std::size_t size = column.value.size();
        if (column.width > 0) std::memset(at, ' ', kBlanked);
        CopyValue(at, column.value);
        if (column.width == 0) {
            at += size;
        } else if (size < column.width) {
            if (column.width > kBlanked) std::memset(at + size, ' ', column.width - size);
            at += column.width;
        } else {
            at += size;
            *at++ = ' ';
        }
    }
    if (at - start >= 8 && PlainBytes(start, static_cast<std::size_t>(at - start))) {
        *at++ = '\n';
        rows.End(at);
        return;
    }
    std::string shown;
    for (const Column& column : columns) AppendShown(shown, column.value, column.width);
    shown += '\n';
    rows.Append(shown);
}

// A row of --list, for the fields picked of a record that printed on
// `printed`, if it did; its card's route by `countries`, if any.
void AppendPickedRow(Rows& out, const PickedFields& record, const std::optional<adif::Date>& printed,
                     const countries::CountryFile* countries) {
    std::string_view date = record.Value(kQsoDate);
    char dashed[10];  // the date as YYYY-MM-DD
    if (adif::ParseAdifDate(date)) {
        // Its eight digits (after any blanks), as they stand.
        const char* const digits = date.data() + date.find_first_of("0123456789");
        std::memcpy(dashed, digits, 4);
        dashed[4] = '-';
        std::memcpy(dashed + 5, digits + 4, 2);
        dashed[7] = '-';
        std::memcpy(dashed + 8, digits + 6, 2);
        date = std::string_view(dashed, sizeof dashed);
    }
    const std::string band = adif::RecordBand(record.Value(kBand), record.Value(kFreq));
    const std::string_view submode = record.Value(kSubmode);
    std::string printedOn;
    if (printed) printedOn = printed->year > 0 ? FormatDate(*printed, "YYYY-MM-DD") : "yes";
    const countries::CardRoute route =
        countries::RouteOf({record.Value(kCall), record.Value(kQslVia), record.Value(kDxcc)}, countries);
    const std::string_view country = route.country != nullptr ? std::string_view(route.country->prefix) : "";
    const std::string_view via = route.viaManager ? std::string_view(route.call) : "";
    const std::array<Column, 11> columns = {{{date, 12},
                                             {record.Value(kTimeOn).substr(0, 4), 6},
                                             {record.Value(kCall), 12},
                                             {country, 8},
                                             {via, 12},
                                             {band, 8},
                                             {record.Value(kFreq), 12},
                                             {submode.empty() ? record.Value(kMode) : submode, 8},
                                             {record.Value(kRstSent), 6},
                                             {record.Value(kQslSent), printedOn.empty() ? 0u : 10u},
                                             {printedOn, 0}}};
    AppendColumns(out, columns);
}

// The rows of --list go to standard output in writes of about this much.
constexpr std::size_t kRowsWritten = 1 << 20;

}  // namespace

namespace {

// The marks a run would make, a line each, under the log they are made in.
class MarksListed {
public:
    void Add(const adif::RecordView& record, bool printed, bool reprint) {
        if (!record.Has(loggers::kLogField) || (printed && !reprint)) return;
        const adif::Record whole(record);
        const std::string log = whole.Get(loggers::kLogField);
        if (log != log_) text_ += "Marked sent in " + log + " once printed:\n";
        log_ = log;
        text_ += "  ";
        AppendShown(text_, whole.Value("QSO_DATE"), 10);
        AppendShown(text_, whole.Value("TIME_ON").substr(0, 4), 6);
        AppendShown(text_, whole.Value("CALL"), 12);
        text_ += "QSL_SENT " + (whole.Has("QSL_SENT") ? whole.Get("QSL_SENT") : std::string("none")) + " -> " +
                 MarkShown(whole).value_or("") + "\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string log_;
    std::string text_;
};

}  // namespace

int ListLogs(const Options& options, LoggerSources& logs, const PrintedIndex& printed,
             const countries::CountryFile* countries, std::ostream& out, std::ostream& err) {
    // The heading comes with the first row, or at the end of a read that
    // went through: a log that cannot be read at all shows nothing.
    Rows rows;
    bool headed = false;
    const auto write = [&out, &rows, &headed] {
        if (!headed) out.write(kListHeading.data(), static_cast<std::streamsize>(kListHeading.size()));
        headed = true;
        out.write(rows.text().data(), static_cast<std::streamsize>(rows.size()));
        rows.Clear();
    };
    LeftOutOfLogs leftOut;
    std::size_t listed = 0;
    MarksListed marks;
    const bool reprint = options.reprint || options.all;
    if (options.sort != SortOrder::Log || options.callList) {
        // Sorted: every record kept, and its row made once all are in.
        std::vector<adif::Record> records;
        ReadLogs(
            options, logs, err,
            [&records](const adif::RecordView& record, const PickedFields&) { records.emplace_back(record); }, leftOut);
        PutInRunOrder(records, options, countries, err);
        adif::FieldPicker::Memo memo;
        adif::RecordFields fields;
        for (const adif::Record& record : records) {
            fields.Clear();
            for (const adif::FieldView field : record.fields()) fields.Add(field);
            const adif::RecordView view(fields);
            const std::optional<adif::Date> printedOn = printed.Printed(view);
            AppendPickedRow(rows, PickedFields(view, memo), printedOn, countries);
            marks.Add(view, printedOn.has_value(), reprint);
            if (rows.size() >= kRowsWritten) write();
        }
        listed = records.size();
    } else {
        try {
            ReadLogs(
                options, logs, err,
                [&](const adif::RecordView& record, const PickedFields& picked) {
                    ++listed;
                    const std::optional<adif::Date> printedOn = printed.Printed(record);
                    AppendPickedRow(rows, picked, printedOn, countries);
                    marks.Add(record, printedOn.has_value(), reprint);
                    if (rows.size() >= kRowsWritten) write();
                },
                leftOut);
        } catch (const Failure&) {
            if (!rows.empty()) write();
            throw;
        }
    }
    write();
    if (!marks.text().empty() && options.markLog) out << "\n" << marks.text();
    TellLeftOutOfLogs(leftOut, err);
    if (listed == 0) err << "qsladif: no contact selected (--all takes every record, --sent other QSL_SENT values)\n";
    return EndStandardOutput(out, err, "qsladif");
}

}  // namespace qsl::qsladif
