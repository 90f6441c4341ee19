// SPDX-License-Identifier: GPL-3.0-or-later
#include "loggers/logger_tables.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

#include "loggers/mariadb_server.h"

namespace qsl::test {

namespace {

// Builds the log databases of three loggers for the tests, two as SQLite files and one on a
// MariaDB server, and reads a SQLite file back as text. The small class here owns one connection
// for the length of a function and turns failed statements into exceptions that carry the SQL.
// Each maker creates its tables first, then writes the contacts in order, so that row keys count
// up from 1, and translates the neutral contact fields into the form that logger stores. The fixed
// text 'kept' fills a remark column, so that a stray write to it shows.
class Sqlite {
public:
    explicit Sqlite(const std::string& path) {
        // sqlite3_open makes the file when it is missing, and does not yet read one that is there:
        // a file that is no database is noticed only at the first statement.
        if (::sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    }
    ~Sqlite() { ::sqlite3_close(db_); }
    // Two objects holding the same handle would close it twice, so copying is ruled out.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        // sqlite3_exec runs all statements of the string in turn and stops at the first that
        // fails, which is why one call can make several tables.
        if (::sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied into a string first, because the buffer is released before the exception is
            // built.
            const std::string message = error != nullptr ? error : "failed";
            ::sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }
    // Inserts one row, its values bound in order (nothing: NULL).
    void Insert(const std::string& sql, const std::vector<std::optional<std::string>>& values) {
        sqlite3_stmt* statement = nullptr;
        if (::sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(::sqlite3_errmsg(db_)) + " in: " + sql);
        }
        // SQLite counts its parameters from 1, so values[0] goes to the first question mark.
        // SQLITE_TRANSIENT has SQLite take its own copy of the text.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i]) {
                ::sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i]->c_str(), -1, SQLITE_TRANSIENT);
            } else {
                ::sqlite3_bind_null(statement, static_cast<int>(i + 1));
            }
        }
        const int code = ::sqlite3_step(statement);
        ::sqlite3_finalize(statement);
        // An INSERT gives no rows, so success is SQLITE_DONE and not SQLITE_ROW. A broken
        // constraint, such as a second row with the same UNIQUE columns, ends here with another
        // code.
        if (code != SQLITE_DONE) throw std::runtime_error(std::string(::sqlite3_errmsg(db_)) + " in: " + sql);
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// LoggedQso's plain strings use empty for "not given"; the column then gets NULL and not an empty
// text.
std::optional<std::string> OrNull(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}
// Changes ASCII letters only and ignores the locale: "20m" becomes "20M".
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

}  // namespace

void MakeQlogFile(const std::string& path, const std::vector<LoggedQso>& contacts) {
    Sqlite db(path);
    db.Exec(
        "CREATE TABLE schema_versions (version INTEGER, updated TEXT);"
        "INSERT INTO schema_versions VALUES (20, '2026-01-01');"
        "CREATE TABLE contacts (id INTEGER PRIMARY KEY, start_time TEXT, end_time TEXT, callsign TEXT NOT NULL,"
        " rst_sent TEXT, rst_rcvd TEXT, freq REAL, band TEXT, mode TEXT, submode TEXT, name TEXT, qth TEXT,"
        " gridsquare TEXT, dxcc INTEGER, country TEXT, pfx TEXT, address TEXT, qslmsg TEXT, comment TEXT,"
        " qsl_rcvd TEXT NOT NULL DEFAULT 'N', qsl_rdate TEXT,"
        " qsl_sent TEXT NOT NULL DEFAULT 'N' CHECK (qsl_sent IN ('N', 'Y', 'R', 'Q', 'I')), qsl_sdate TEXT,"
        " qsl_sent_via TEXT, qsl_via TEXT, station_callsign TEXT, my_name TEXT, my_rig TEXT, my_antenna TEXT,"
        " my_gridsquare TEXT, my_sota_ref TEXT, fields JSON)");
    // One transaction for all rows saves a commit for each. When an insert throws, COMMIT is not
    // reached and closing the connection rolls the rows back.
    db.Exec("BEGIN");
    for (const LoggedQso& qso : contacts) {
        // A bound NULL does not bring in a column's default, and qsl_sent is NOT NULL, hence the
        // coalesce: a contact without a mark is stored as 'N'. A mark outside the CHECK list makes
        // the insert throw. Start and end get the same moment, for example 2026-12-20T18:30:15.
        db.Insert(
            "INSERT INTO contacts (start_time, end_time, callsign, rst_sent, freq, band, mode, submode, qsl_sent,"
            " qsl_sdate, qsl_sent_via, my_rig, fields, comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, coalesce(?, 'N'), ?,"
            " ?, ?, ?, 'kept')",
            {qso.date + "T" + qso.time, qso.date + "T" + qso.time, qso.call, qso.rst, qso.freq, qso.band, qso.mode,
             OrNull(qso.submode), qso.mark, qso.markDate, qso.route, OrNull(qso.myRig), OrNull(qso.fields)});
    }
    db.Exec("COMMIT");
}

void MakeKlogFile(const std::string& path, const std::vector<LoggedQso>& contacts) {
    Sqlite db(path);
    db.Exec(
        "CREATE TABLE band (id INTEGER PRIMARY KEY AUTOINCREMENT, lower REAL NOT NULL, upper REAL NOT NULL,"
        " cabrillo VARCHAR(6) NOT NULL, name VARCHAR(40) NOT NULL);"
        "INSERT INTO band VALUES (21, 28.0, 29.7, '28000', '10M'), (25, 14.0, 14.35, '14000', '20M'),"
        " (27, 7.0, 7.3, '7000', '40M');"
        "CREATE TABLE mode (id INTEGER PRIMARY KEY AUTOINCREMENT, cabrillo VARCHAR(2) NOT NULL,"
        " name VARCHAR(40) NOT NULL, submode VARCHAR(40) NOT NULL, deprecated VARCHAR(1) NOT NULL);"
        "INSERT INTO mode VALUES (11, 'CW', 'CW', 'CW', '0'), (26, 'DG', 'MFSK', 'FT4', '0'),"
        " (29, 'DG', 'FT8', 'FT8', '0'), (141, 'PH', 'SSB', 'SSB', '0'), (143, 'PH', 'SSB', 'USB', '0');"
        "CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, qso_date DATETIME NOT NULL,"
        " call VARCHAR(40) NOT NULL, rst_sent VARCHAR, rst_rcvd VARCHAR, bandid INTEGER NOT NULL,"
        " modeid INTEGER NOT NULL, dxcc INTEGER, address VARCHAR, comment VARCHAR, freq VARCHAR,"
        " gridsquare VARCHAR, my_antenna VARCHAR, my_gridsquare VARCHAR, my_name VARCHAR, my_rig VARCHAR,"
        " name VARCHAR, operator VARCHAR, qslmsg VARCHAR, qslrdate DATETIME, qslsdate DATETIME,"
        " qsl_rcvd VARCHAR(1), qsl_sent VARCHAR(1), qsl_rcvd_via VARCHAR(1), qsl_sent_via VARCHAR(1),"
        " qsl_via VARCHAR, qth VARCHAR, station_callsign VARCHAR, submode VARCHAR, lognumber INTEGER NOT NULL,"
        " UNIQUE (call, qso_date, bandid, modeid, lognumber))");
    // The ids of the band rows inserted above. A band that is not listed makes at() throw
    // std::out_of_range, so a new one needs an entry both here and in the table.
    const std::map<std::string, std::string> bands = {{"10m", "21"}, {"20m", "25"}, {"40m", "27"}};
    // The key is mode and submode joined without a separator: MFSK with FT4 looks up "MFSKFT4" and
    // gives 26, SSB with no submode gives 141. The table repeats CW and FT8 as their own submode,
    // while the contact leaves the submode empty.
    const std::map<std::string, std::string> modes = {
        {"CW", "11"}, {"MFSKFT4", "26"}, {"FT8", "29"}, {"SSB", "141"}, {"SSBUSB", "143"}};
    db.Exec("BEGIN");
    for (const LoggedQso& qso : contacts) {
        // All rows share lognumber 1, so two contacts with equal call, time, band and mode break
        // the UNIQUE rule and throw. Unlike in QLog's table, a missing mark stays NULL here.
        db.Insert(
            "INSERT INTO log (qso_date, call, rst_sent, bandid, modeid, freq, qsl_sent, qslsdate, qsl_sent_via,"
            " my_rig, comment, qsl_rcvd, lognumber) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'kept', 'N', 1)",
            {qso.date + " " + qso.time, qso.call, qso.rst, bands.at(qso.band), modes.at(qso.mode + qso.submode),
             qso.freq, qso.mark, qso.markDate, qso.route, OrNull(qso.myRig)});
    }
    db.Exec("COMMIT");
}

void MakeCqrlogDatabase(const MariadbServer& server, const std::string& database,
                        const std::vector<LoggedQso>& contacts) {
    // Dropping first lets tests reuse a name on a shared server. This is a call of its own because
    // the tables are made over a connection that names the database, which must exist by then.
    server.Sql("DROP DATABASE IF EXISTS " + database + "; CREATE DATABASE " + database +
               " CHARACTER SET utf8mb3 COLLATE utf8mb3_bin");
    std::string sql =
        "CREATE TABLE cqrlog_main (id_cqrlog_main INT NOT NULL AUTO_INCREMENT PRIMARY KEY, qsodate DATE NOT NULL,"
        " time_on VARCHAR(5) NOT NULL, time_off VARCHAR(5) DEFAULT '', callsign VARCHAR(20) NOT NULL,"
        " freq DECIMAL(10,4) NOT NULL, mode VARCHAR(12) NOT NULL, rst_s VARCHAR(20) DEFAULT '',"
        " rst_r VARCHAR(20) DEFAULT '', name VARCHAR(40) DEFAULT '', qth VARCHAR(60) DEFAULT '',"
        " qsl_s VARCHAR(4) DEFAULT '', qsl_r VARCHAR(3) DEFAULT '', qsl_via VARCHAR(30) DEFAULT '',"
        " iota VARCHAR(6) DEFAULT '', loc VARCHAR(10) DEFAULT '', my_loc VARCHAR(10) DEFAULT '',"
        " remarks VARCHAR(200) DEFAULT '', band VARCHAR(6) DEFAULT '', qso_dxcc INT DEFAULT 0,"
        " idcall VARCHAR(20) DEFAULT '', qsls_date VARCHAR(10) DEFAULT NULL, satellite VARCHAR(30) DEFAULT '',"
        " prop_mode VARCHAR(30) DEFAULT '', operator VARCHAR(20) DEFAULT NULL,"
        " KEY main_index (qsodate DESC, time_on DESC)) ENGINE=InnoDB;";
    for (const LoggedQso& qso : contacts) {
        // The tests' own values, quoted by hand: none holds a quote.
        const auto quoted = [](const std::optional<std::string>& value) {
            return value ? "'" + *value + "'" : std::string("NULL");
        };
        // The time is cut to fit time_on: "18:30:15" becomes "18:30". There is one mode column, so
        // MFSK with FT4 is stored as FT4, but SSB with USB as SSB. A missing mark becomes an empty
        // text, a missing date NULL.
        sql +=
            "INSERT INTO cqrlog_main (qsodate, time_on, callsign, freq, mode, band, rst_s, qsl_s, qsls_date,"
            " idcall, remarks) VALUES ('" +
            qso.date + "', '" + qso.time.substr(0, 5) + "', '" + qso.call + "', " + qso.freq + ", '" +
            (qso.mode == "MFSK" ? qso.submode : qso.mode) + "', '" + Upper(qso.band) + "', '" + qso.rst + "', " +
            quoted(qso.mark.value_or("")) + ", " + quoted(qso.markDate) + ", '" + qso.call + "', 'kept');";
    }
    server.Sql(sql, database);
}

std::string SqliteQuery(const std::string& path, const std::string& sql) {
    // A connection of its own sees only what others have committed, so the result is what stands
    // in the file. Tests also pass an UPDATE or CREATE, which gives no rows and returns an empty
    // string.
    Sqlite db(path);
    sqlite3_stmt* statement = nullptr;
    if (::sqlite3_prepare_v2(db.db(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(::sqlite3_errmsg(db.db())) + " in: " + sql);
    }
    std::string rows;
    while (::sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < ::sqlite3_column_count(statement); ++i) {
            // Numbers come as text too. The pointer holds only until the next step, so the text is
            // appended at once.
            const auto* text = reinterpret_cast<const char*>(::sqlite3_column_text(statement, i));
            rows += std::string(i > 0 ? "|" : "") + (text != nullptr ? text : "NULL");
        }
        rows += "\n";
    }
    ::sqlite3_finalize(statement);
    return rows;
}

}  // namespace qsl::test
