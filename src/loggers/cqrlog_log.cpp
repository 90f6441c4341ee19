// SPDX-License-Identifier: GPL-3.0-or-later
// CQRLOG's log: the table cqrlog_main of a database cqrlog001, cqrlog002,
// ... on its MariaDB server, one row a contact (qsodate a DATE, time_on
// HH:MM, the band as 20M). Its column qsl_s holds CQRLOG's own codes: a card
// to send is marked with a code that begins with S (SB by the bureau, SD
// direct, SM, SMB, SMD via the manager, SE, SCE), and CQRLOG marks it sent
// by dropping that S (B, D, M, ...) and setting qsls_date; N is "do not
// send", and an empty code "nothing asked".

#include <algorithm>
#include <array>

#include "loggers/logger_kinds.h"
#include "loggers/table_log.h"

namespace qsl::loggers {

namespace {

// The codes of a card to send, and the route (QSL_SENT_VIA) of each once
// its S is dropped.
struct Code {
    std::string_view sent;   // the code of a card sent
    std::string_view route;  // ADIF's QSL_SENT_VIA
};
constexpr std::array kCodes = {
    Code{"B", "B"},  Code{"D", "D"},  Code{"E", "E"},  Code{"M", "M"},
    Code{"MB", "M"}, Code{"MD", "M"}, Code{"CE", "E"}, Code{"PE", "E"},
};
// Sent through CQRLOG's online request system: a card sent, no route.
constexpr std::string_view kRequestSystem = "OQRS";
constexpr std::string_view kDoNotSend = "N";

const Code* SentCode(std::string_view code) {
    const auto found = std::find_if(kCodes.begin(), kCodes.end(), [&](const Code& c) { return c.sent == code; });
    return found != kCodes.end() ? &*found : nullptr;
}
// The code of a card sent that `toSend` (SB, SMD, ...) becomes, or nothing
// for a code that is none of those.
const Code* ToSend(std::string_view code) {
    return code.size() > 1 && code.front() == 'S' ? SentCode(code.substr(1)) : nullptr;
}

constexpr FieldColumn kRecord[] = {
    {"freq", "FREQ"},
    {"mode", "MODE"},
    {"rst_s", "RST_SENT"},
    {"name", "NAME"},
    {"qth", "QTH"},
    {"qsl_via", "QSL_VIA"},
    {"loc", "GRIDSQUARE"},
    {"my_loc", "MY_GRIDSQUARE"},
    {"iota", "IOTA"},
    {"qso_dxcc", "DXCC"},
    {"remarks", "COMMENT"},
    {"satellite", "SAT_NAME"},
    {"prop_mode", "PROP_MODE"},
    {"operator", "OPERATOR"},
};
constexpr std::string_view kBand = "band";  // read after them, in lower case

class CqrlogLog final : public TableLog {
public:
    using TableLog::TableLog;

    // CQRLOG's codes of a card to send read as Q (queued).
    std::vector<std::string> DefaultSent() const override { return {"Q"}; }

    LogMark MarkFor(const LoggedContact& contact, const adif::Date& day) const override {
        const Code* code = ToSend(contact.row.mark.value_or(""));
        return {.log = source().name,
                .before = contact.row,
                .mark = std::string(code != nullptr ? code->sent : "B"),
                .markDate = LoggerDay(day),
                .route = std::nullopt};
    }

protected:
    std::vector<std::string> MarksOf(const std::vector<std::string>& sent, bool& none) const override {
        std::vector<std::string> marks;
        for (const std::string& value : sent) {
            if (value.empty()) none = true;
            if (value == "N") marks.emplace_back(kDoNotSend);
            for (const Code& code : kCodes) {
                if (value == "Q") marks.push_back("S" + std::string(code.sent));
                if (value == "Y") marks.emplace_back(code.sent);
            }
            if (value == "Y") marks.emplace_back(kRequestSystem);
        }
        return marks;
    }

    adif::Record RecordOf(const RowState& row,
                          const std::vector<std::optional<std::string_view>>& values) const override {
        adif::Record record = CommonRecord(row, values);
        if (const auto band = Extra(values, 0)) Put(record, "BAND", Lower(*band));
        const std::string mark = row.mark.value_or("");
        if (const Code* code = ToSend(mark)) {
            record.Set("QSL_SENT", "Q");
            record.Set("QSL_SENT_VIA", code->route);
        } else if (const Code* code = SentCode(mark)) {
            record.Set("QSL_SENT", "Y");
            record.Set("QSL_SENT_VIA", code->route);
            if (row.markDate) Put(record, "QSLSDATE", AdifDay(*row.markDate));
        } else if (mark == kRequestSystem) {
            record.Set("QSL_SENT", "Y");
        } else if (!mark.empty()) {
            record.Set("QSL_SENT", "N");  // do not send, and codes this program does not know
        }
        return record;
    }
};

}  // namespace

std::unique_ptr<LoggerLog> MakeCqrlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection) {
    return MakeCheckedLog<CqrlogLog>(source, std::move(connection),
                                     {.table = "cqrlog_main",
                                      .from = "cqrlog_main",
                                      .key = "id_cqrlog_main",
                                      .held = {"callsign", "qsodate", "time_on"},
                                      .mark = "qsl_s",
                                      .markDate = "qsls_date",
                                      .record = kRecord,
                                      .extra = {kBand},
                                      .extraNeeded = {kBand}},
                                     "CQRLOG");
}

}  // namespace qsl::loggers
