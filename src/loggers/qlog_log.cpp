// SPDX-License-Identifier: GPL-3.0-or-later
// QLog's log: the table contacts of its SQLite file, one row a contact with
// ADIF's names and values in its columns (start_time in UTC as
// 2026-12-20T18:30:15), and the ADIF fields without a column of their own as
// JSON in `fields`. QLog marks a card sent with qsl_sent Y and qsl_sdate.

#include "loggers/json_fields.h"
#include "loggers/logger_kinds.h"
#include "loggers/table_log.h"

namespace qsl::loggers {

namespace {

constexpr FieldColumn kRecord[] = {
    {"rst_sent", "RST_SENT"},
    {"freq", "FREQ"},
    {"band", "BAND"},
    {"mode", "MODE"},
    {"submode", "SUBMODE"},
    {"dxcc", "DXCC"},
    {"country", "COUNTRY"},
    {"pfx", "PFX"},
    {"qsl_via", "QSL_VIA"},
    {"address", "ADDRESS"},
    {"name", "NAME"},
    {"qth", "QTH"},
    {"gridsquare", "GRIDSQUARE"},
    {"qslmsg", "QSLMSG"},
    {"station_callsign", "STATION_CALLSIGN"},
    {"my_name", "MY_NAME"},
    {"my_rig", "MY_RIG"},
    {"my_antenna", "MY_ANTENNA"},
    {"my_gridsquare", "MY_GRIDSQUARE"},
    {"my_sota_ref", "MY_SOTA_REF"},
};
constexpr std::string_view kJson = "fields";

class QlogLog final : public TableLog {
public:
    using TableLog::TableLog;

protected:
    adif::Record RecordOf(const RowState& row,
                          const std::vector<std::optional<std::string_view>>& values) const override {
        adif::Record record = CommonRecord(row, values);
        PutAdifMark(record, row);
        if (const auto json = Extra(values, 0)) AddJsonFields(*json, record);
        return record;
    }
};

}  // namespace

std::unique_ptr<LoggerLog> MakeQlogLog(const LoggerSource& source, std::unique_ptr<SqlConnection> connection) {
    return MakeCheckedLog<QlogLog>(source, std::move(connection),
                                   {.table = "contacts",
                                    .from = "contacts",
                                    .key = "id",
                                    .held = {"callsign", "start_time"},
                                    .mark = "qsl_sent",
                                    .markDate = "qsl_sdate",
                                    .route = "qsl_sent_via",
                                    .record = kRecord,
                                    .extra = {kJson},
                                    .extraNeeded = {kJson}},
                                   "QLog");
}

}  // namespace qsl::loggers
