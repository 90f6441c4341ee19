// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loggers' tables as the tests make them, with the columns the program
// reads and marks and some it must leave alone, typed here from what each
// logger was seen to make:
// - KLog 2.3 (Debian's klog 2.3-1): ~/.klog/logbook.dat, table log, its band
//   and mode tables (the ids below are KLog's own), qso_date
//   "2026-12-20 18:30:15", a card marked sent with qsl_sent Y, qslsdate
//   "2026-12-25" and qsl_sent_via, N written for a card not sent;
// - CQRLOG 2.5.2 (Debian's cqrlog 2.5.2-3) on MariaDB 10.11: the database
//   cqrlog001 on its own server's socket ~/.config/cqrlog/database/sock,
//   table cqrlog_main, the band as "20M", "Will send" marking SB, SD, SE,
//   SM, SMD, SMB, SCE, and "QSL sent" (Ctrl-S) turning SB into B with
//   qsls_date "2027-01-03";
// - QLog, which Debian lacks: from its published facts (table contacts,
//   start_time in UTC as 2026-12-20T18:30:15, qsl_sent NOT NULL default N,
//   further fields as JSON in `fields`), not checked against the program.

#include <optional>
#include <string>
#include <vector>

namespace qsl::test {

class MariadbServer;

struct LoggedQso {
    std::string call{};
    std::string date = "2026-12-20";  // YYYY-MM-DD
    std::string time = "18:30:15";    // HH:MM:SS (CQRLOG keeps HH:MM)
    std::string band = "20m";         // as ADIF writes it; each logger keeps its own form
    std::string mode = "SSB", submode{};
    std::string freq = "14.2050";
    std::string rst = "59";
    std::optional<std::string> mark;  // the logger's own QSL sent mark (NULL when none)
    std::optional<std::string> markDate{}, route{};
    std::string myRig{};   // QLog's and KLog's my_rig
    std::string fields{};  // QLog's JSON
};

// A new SQLite file at `path` with the logger's tables and `contacts` in
// them, in order (the first has key 1).
void MakeQlogFile(const std::string& path, const std::vector<LoggedQso>& contacts);
void MakeKlogFile(const std::string& path, const std::vector<LoggedQso>& contacts);
// The database `database` on `server` with CQRLOG's table and `contacts`.
void MakeCqrlogDatabase(const MariadbServer& server, const std::string& database,
                        const std::vector<LoggedQso>& contacts);

// Runs `sql` on the SQLite file; the rows it gives, each as its columns
// separated by '|' ("NULL" for NULL).
std::string SqliteQuery(const std::string& path, const std::string& sql);

}  // namespace qsl::test
