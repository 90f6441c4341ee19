// SPDX-License-Identifier: GPL-3.0-or-later
// KLog's log: the table log of its SQLite file (~/.klog/logbook.dat), one
// row a contact, qso_date holding date and time in UTC (2026-12-20
// 18:30:15), the band and the mode as keys into KLog's own tables band and
// mode (the mode's name and submode there, the same text twice for a mode
// without one). KLog marks a card sent with qsl_sent Y, qslsdate and
// qsl_sent_via, and writes N for a card not sent.

#include "loggers/logger_kinds.h"
#include "loggers/table_log.h"

namespace qsl::loggers {

namespace {

constexpr FieldColumn kRecord[] = {
    {"rst_sent", "RST_SENT"},
    {"freq", "FREQ"},
    {"dxcc", "DXCC"},
    {"address", "ADDRESS"},
    {"qsl_via", "QSL_VIA"},
    {"name", "NAME"},
    {"qth", "QTH"},
    {"gridsquare", "GRIDSQUARE"},
    {"qslmsg", "QSLMSG"},
    {"station_callsign", "STATION_CALLSIGN"},
    {"operator", "OPERATOR"},
    {"my_name", "MY_NAME"},
    {"my_rig", "MY_RIG"},
    {"my_antenna", "MY_ANTENNA"},
    {"my_gridsquare", "MY_GRIDSQUARE"},
};

class KlogLog final : public TableLog {
public:
    using TableLog::TableLog;

protected:
    adif::Record RecordOf(const RowState& row,
                          const std::vector<std::optional<std::string_view>>& values) const override {
        adif::Record record = CommonRecord(row, values);
        if (const auto band = Extra(values, 0)) Put(record, "BAND", Lower(*band));
        const std::string_view mode = Extra(values, 1).value_or("");
        const std::string_view submode = Extra(values, 2).value_or("");
        Put(record, "MODE", mode);
        if (submode != mode) Put(record, "SUBMODE", submode);
        PutAdifMark(record, row);
        return record;
    }
};

}  // namespace

std::unique_ptr<LoggerLog> MakeKlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection) {
    return MakeCheckedLog<KlogLog>(
        source, std::move(connection),
        {.table = "log",
         .from = "log LEFT JOIN band ON band.id = log.bandid LEFT JOIN mode ON mode.id = log.modeid",
         .qualifier = "log.",
         .key = "id",
         .held = {"call", "qso_date"},
         .mark = "qsl_sent",
         .markDate = "qslsdate",
         .route = "qsl_sent_via",
         .record = kRecord,
         .extra = {"band.name", "mode.name", "mode.submode"},
         .extraNeeded = {"bandid", "modeid"},
         .others = {{"band", {"id", "name"}}, {"mode", {"id", "name", "submode"}}}},
        "KLog");
}

}  // namespace qsl::loggers
