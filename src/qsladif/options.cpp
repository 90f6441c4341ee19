// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/options.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

#include "adif/code_page.h"
#include "build_info.h"
#include "cli/standard_options.h"
#include "files/file_identity.h"
#include "files/station_path.h"
#include "journal/station_journal.h"
#include "picture_names.h"
#include "printer/station_printer.h"
#include "qsladif/log_marks.h"
#include "sheets/next_label.h"
#include "sheets/station_settings.h"
#include "station/profile_file.h"
#include "text/ascii.h"

namespace qsl::qsladif {

// Nothing ties this text to the parser: an option added, renamed or given other values in
// ParseOptions has to be changed here by hand as well.
const char* const kUsage =
    "usage: qsladif [options] FILE.adi...\n"
    "Prints a QSL label for each selected contact of the ADIF files (- reads\n"
    "standard input), byte for byte as qslprint prints it, with the phrases of\n"
    "the station's INFO.DTA, to the printer qslprint uses there (LPT1 in the\n"
    "station directory or the CUPS queue it links to, /dev/lp0, /dev/usb/lp0).\n"
    "The printed contacts are added to the station's PRINTED.ADI and leave its\n"
    "PENDING.ADI. A contact that stands in PRINTED.ADI already (the same\n"
    "qslprint contact, or the same call, own call, date, band, mode and submode,\n"
    "the time within a minute) is not printed again.\n"
    "\n"
    "  --station DIR       the station directory (default: the current one)\n"
    "  -o FILE             write the printer bytes to FILE instead (- standard\n"
    "                      output); nothing is marked as printed\n"
    "  --mark              with -o: mark the contacts as printed all the same\n"
    "  --since DATE        contacts on or after DATE (2026-12-01, 01-XII-26, ...)\n"
    "  --until DATE        contacts on or before DATE\n"
    "  --call CALL         contacts with CALL; given again, with any of them\n"
    "  --calls FILE        contacts with the calls of FILE (one a line, # for\n"
    "                      comments, or the first column of a CSV), in the\n"
    "                      order of the file; its calls without a contact named\n"
    "  --band BAND         contacts on BAND (20m, 70cm, ...)\n"
    "  --mode MODE         contacts in MODE or SUBMODE (SSB, FT8, FT4, ...)\n"
    "  --sent LIST         contacts whose QSL_SENT is one of LIST, by commas:\n"
    "                      Y, N, R, Q, I, and none for a record without it\n"
    "                      (default none,R,Q). N is \"do not send\", but many\n"
    "                      logs write it for \"not sent yet\": --sent N takes those\n"
    "  --route LIST        contacts whose QSL_SENT_VIA is one of LIST, by commas:\n"
    "                      B (bureau), D (direct), E (electronic), M (manager),\n"
    "                      and none for a record without it (default: all but E)\n"
    "  --route-sent X      the route the run sends by, written as QSL_SENT_VIA\n"
    "                      into PRINTED.ADI: B, D or M (default: the route of\n"
    "                      the station's qslprint.conf, else B)\n"
    "  --all               every contact, whatever its QSL_SENT, and those\n"
    "                      printed already too (as --reprint)\n"
    "  --reprint           also contacts that stand in PRINTED.ADI already;\n"
    "                      they get no second record there\n"
    "  --list              show the selected contacts as a table, with the\n"
    "                      country and the QSL manager each card goes to and\n"
    "                      the day each printed if it did, and print nothing\n"
    "  --date-format FMT   the date on the label from QSO_DATE: DD, MM, MON,\n"
    "                      ROMAN, YYYY and YY stand for its parts (default\n"
    "                      DD-MON-YYYY: 21-DEC-2026); without it, a contact\n"
    "                      keyed in qslprint shows its date as typed\n"
    "  --sort call|date    by callsign (as a QSL bureau wants them) or by date;\n"
    "                      by default in the order of the logs\n"
    "  --sort bureau       in bundles by the country the card goes to (the QSL\n"
    "                      manager's, else the station's), by the primary\n"
    "                      prefix; in each by the call it goes to; a line a\n"
    "                      bundle at the end\n"
    "  --cty               say which country file (cty.dat) is used, and leave\n"
    "\n"
    "On sheets or rolls (the stock of the station's qslprint.conf, or --stock)\n"
    "a run is one PDF, which starts at the next free label of the sheet in the\n"
    "printer; that moves on once the printer took the run, unless -o names a\n"
    "file (-o FILE.pdf writes the PDF there by the safe save, - on standard\n"
    "output).\n"
    "  --stock NAME        the labels to print on (\"Avery L7160\", strip)\n"
    "  --start N           the first label used on the first sheet\n"
    "  --offset X,Y        move everything X mm right and Y mm down\n"
    "  --group             one label a station worked, its contacts as a table\n"
    "  --bundles           with --sort bureau: before each bundle a label that\n"
    "                      names its prefix, country and cards\n"
    "  --address           an address label for each station (or manager) the\n"
    "                      cards go to, in the order of their QSL labels, in\n"
    "                      place of them; nothing is marked\n"
    "  --layout lines|table  the labels as a table of the contact (the default)\n"
    "                      or as the strip's lines, in place of the station's\n"
    "  --list-stocks       list the stocks known, with their sizes, and leave\n"
    "\n"
    "A logger's own log is read in place of an ADIF file: qlog:FILE (QLog's\n"
    "SQLite file; qlog: alone is ~/.local/share/hamradio/QLog/qlog.db),\n"
    "klog:FILE (KLog's; klog: alone is ~/.klog/logbook.dat) and cqrlog:DATABASE\n"
    "(CQRLOG's log on its MariaDB server; cqrlog: alone is cqrlog001). Without\n"
    "--sent or --all a run takes the logger's own cards to send: QSL_SENT R and\n"
    "Q in QLog and KLog, the S marks (SB, SD, SE, SM, SMB, SMD, ...) in CQRLOG;\n"
    "--sent takes ADIF's letters (Y, N, R, Q, I, none) for every logger. Once\n"
    "the labels are recorded as printed, their contacts are marked sent there as\n"
    "the logger marks them (QSL_SENT Y with the day and the route; in CQRLOG\n"
    "the mark without its S, SB becoming B), each row only where it still holds\n"
    "what was read. Marks a busy log cannot take are kept in the station's\n"
    "LOGMARKS.ADI and made at the next run; --list shows the marks a run makes.\n"
    "  --mark-log no       print without marking anything in the loggers\n"
    "  --unmark-log RUN    put back the rows a run marked, as they were (the run\n"
    "                      says its name when it marks)\n"
    "  --settle JOB printed|again  a print job whose fate cannot be known (a run\n"
    "                      names it): its labels printed, and its contacts are\n"
    "                      recorded so; or they are to print again, on new labels\n"
    "  --sent-since DATE   write PRINTED.ADI's contacts printed since DATE to -o,\n"
    "                      with QSL_SENT Y, QSLSDATE and QSL_SENT_VIA: for an\n"
    "                      import into a logger that takes ADIF\n"
    "  --cqrlog-socket S   CQRLOG's server by its socket (default: CQRLOG's own,\n"
    "                      ~/.config/cqrlog/database/sock)\n"
    "  --cqrlog-host H     ... or by host\n"
    "  --cqrlog-port N     and port (default 3306)\n"
    "  --cqrlog-user U     the user on the server (default: yours)\n"
    "  --cqrlog-password-file F  the password, the first line of F, a file that\n"
    "                      only you may read (never on the command line)\n"
    "  --help              show this and leave\n"
    "  --version           show the version and leave\n";

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold for a byte above 0x7F.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The files that the station in `station` reads, which no -o may overwrite:
// its profile, its journal, its settings and next free label, its printer,
// and the screen pictures, its own and the installed ones.
std::vector<std::pair<std::string, std::string>> StationFiles(const std::string& station) {
    // RefuseOverwrite compares the path and puts the name in its message. A file that the station
    // comes to read has to be added to this list, or -o is not kept from overwriting it.
    std::vector<std::pair<std::string, std::string>> files;  // its name, its path
    // The braces need a single element type to deduce the list from, so the names that are not
    // string views already are turned into them here.
    for (std::string_view name : {std::string_view(kProfileFileName), kPendingFile, kPrintedFile, kPrintedIndexFile,
                                  kJournalLockFile, kWaitingFile, sheets::kSettingsFileName, sheets::kNextLabelFile,
                                  std::string_view(kPrinterEntryName), kLogMarksFile})
        files.emplace_back(name, StationPath(station, name));
    for (const char* picture : pictures::kAll) {
        // Each picture is listed twice under one name, once in the station and once in the
        // installed directory, so that -o is refused for either copy with the same words.
        files.emplace_back(picture, StationPath(station, picture));
        files.emplace_back(picture, StationPath(build::kPictureDirectory, picture));
    }
    return files;
}

// The values of a list of letters by commas, in any case: --sent "N" or
// "none,R,Q" of the QSL_SENT letters `letters`, --route "B,none".
std::vector<std::string> ParseLetters(const std::string& list, std::string_view letters, const std::string& option,
                                      const std::string& field) {
    // For "none,R,Q" the loop takes the item from 0 to the comma at 4, then the one from 5 to 6,
    // then the one from 7 to the end at 8, and returns an empty string, "R" and "Q". Duplicates
    // are kept and the order is that of the list.
    std::vector<std::string> values;
    for (std::size_t start = 0;;) {
        // find gives npos when no comma is left, and min turns that into the list's length, so the
        // last item ends there. An empty list, or the place after a trailing comma as in "N,",
        // yields an empty item, which is refused below.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = AsciiUpper(list.substr(start, comma - start));
        // An empty string stands for a record without the field. That is why an empty item must
        // not be accepted as a value: it would mean the same as none.
        if (item == "NONE") values.emplace_back();
        else if (item.size() == 1 && letters.find(item[0]) != std::string_view::npos) values.push_back(item);
        else {
            // Each letter is added with a comma and a blank after it, and the last two characters
            // are cut off again: "BDEM" is shown as "B, D, E, M or none". The cut relies on
            // letters not being empty.
            std::string shown;
            for (const char letter : letters) shown += std::string(1, letter) + ", ";
            throw UsageError(option + ": not a " + field + " value: \"" + item + "\" (" +
                             shown.substr(0, shown.size() - 2) + " or none)");
        }
        if (comma == list.size()) return values;
        start = comma + 1;
    }
}

// The text of --date-format as the label takes it: like the values of a
// log. A control character is refused rather than made a blank: ESC or a
// form feed on a command line is a slip, and the printer would obey it.
std::string ParseDateFormat(const std::string& format) {
    if (format.empty()) throw UsageError("--date-format needs a value");
    // The lambda takes unsigned char so that bytes above 0x7F, such as those of accented letters
    // in UTF-8, do not compare as negative numbers and get refused as control characters.
    if (std::ranges::any_of(format, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        throw UsageError("--date-format: holds a control character, which the printer would obey");
    return LogText(format);
}

}  // namespace

// Goes over the arguments once from left to right, then checks which options go together; a
// mistake throws UsageError. An option given again replaces its earlier value, while --call and
// the file names add up. The checks on combinations wait until the loop is done, so the order of
// the options does not matter to them.
Options ParseOptions(const std::vector<std::string>& args, int currentYear) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because the part from the equals sign on is cut off below.
        std::string arg = args[i];
        // A lone "-" is the standard input and must be caught before the test for a leading dash
        // takes it for an option. An empty argument counts as a file name too.
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        // After this each argument is a file name, so "-- -log.adi" reads a file whose name begins
        // with a dash.
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options take a value after an equals sign; "-o=x" stays whole and ends as an
        // unknown option. The first equals sign splits, so "--output=a=b.adi" names the file
        // "a=b.adi". The value must be taken before arg is cut, since both are read from the same
        // string.
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        // Moves i on to the value when it is an argument of its own, so it may be called only once
        // for an option: a second call would swallow the argument after it. The next argument is
        // taken whatever it looks like, which lets "-o -" name the standard output. With "--band="
        // the value is empty and counts as given, so options that need text test for that
        // themselves.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        // Takes its text through value, so it too moves i and is called once for an option. The
        // current year is handed on to ParseDate, which keeps this parser from reading the clock.
        auto date = [&]() {
            const std::string text = value();
            const std::optional<adif::Date> read = adif::ParseDate(text, currentYear);
            if (!read) throw UsageError(arg + ": not a date: " + text);
            return *read;
        };
        // A flag refuses a value rather than ignoring it: "--list=no" would otherwise turn the
        // list on.
        auto flag = [&](bool& which) {
            if (inlineValue) throw UsageError(arg + " takes no value");
            which = true;
        };
        if (arg == "--help" || arg == "-h") flag(options.help);
        else if (arg == "--version") flag(options.version);
        else if (arg == "--all") flag(options.all);
        else if (arg == "--list") flag(options.list);
        else if (arg == "--mark") flag(options.mark);
        else if (arg == "--reprint") flag(options.reprint);
        else if (arg == "--group") flag(options.label.group);
        else if (arg == "--list-stocks") flag(options.listStocks);
        else if (arg == "--cty") flag(options.showCountryFile);
        else if (arg == "--bundles") flag(options.bundles);
        else if (arg == "--address") flag(options.address);
        else if (arg == "--mark-log") {
            // Lower makes "NO" and "No" count as "no". Any other word is refused instead of being
            // read as one of the two, since the answer decides whether a logger's log is changed.
            const std::string answer = Lower(value());
            if (answer != "yes" && answer != "no") throw UsageError("--mark-log: yes or no, not " + answer);
            options.markLog = answer == "yes";
        } else if (arg == "--unmark-log") {
            options.unmarkRun = value();
            if (options.unmarkRun->empty())
                throw UsageError("--unmark-log needs the run (as a run that marked named it)");
        } else if (arg == "--settle") {
            // After value, i stands on the job, or still on the option when the job came after an
            // equals sign. In both cases args[i + 1] is the answer, so "--settle 12 again" and
            // "--settle=12 again" read alike.
            options.settleJob = value();
            // The bound is tested before args[i + 1] is read, so a job given as the last argument
            // is an error and not a read past the end. The answer has to be in lower case.
            if (options.settleJob->empty() || i + 1 >= args.size() ||
                (args[i + 1] != "printed" && args[i + 1] != "again"))
                throw UsageError("--settle needs the job (as a run named it) and printed or again");
            // Moving i past the answer keeps the loop from taking "printed" or "again" for the
            // name of a log.
            options.settlePrinted = args[++i] == "printed";
        } else if (arg == "--sent-since") options.sentSince = date();
        else if (arg == "--cqrlog-socket") options.cqrlogSocket = value();
        else if (arg == "--cqrlog-host") options.cqrlogHost = value();
        else if (arg == "--cqrlog-user") options.cqrlogUser = value();
        else if (arg == "--cqrlog-password-file") options.cqrlogPasswordFile = value();
        else if (arg == "--cqrlog-port") {
            const std::string text = value();
            unsigned port = 0;
            // from_chars stops at the first character that is not a digit, so the end is compared
            // too: "3306x" gives 3306 but is refused for the x left over. A minus sign is no part
            // of an unsigned number, and 70000 is read well but fails the range.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
                throw UsageError("--cqrlog-port: not a port number: " + text);
            options.cqrlogPort = port;
        } else if (arg == "--cqrlog-password") {
            // This option is known only to be refused with advice in place of the general message
            // for unknown options. The text does not repeat the password, even when it came after
            // an equals sign.
            throw UsageError(
                "--cqrlog-password: a password on the command line is seen by every user of the machine; "
                "--cqrlog-password-file FILE reads it from a file of yours alone");
        } else if (arg == "--stock") {
            options.stock = value();
            if (options.stock->empty()) throw UsageError("--stock needs a stock's name (--list-stocks)");
        } else if (arg == "--start") {
            const std::string text = value();
            int start = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
            // Here the number is signed, so "-1" is read as a number and then refused for being
            // below 1. No upper limit is checked: how many labels a sheet has depends on the
            // stock, which is not looked up here.
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || start < 1)
                throw UsageError("--start: not the number of a label on the sheet: " + text);
            options.start = start;
        } else if (arg == "--offset") {
            const std::string text = value();
            options.offset = sheets::ParseOffsets(text);
            if (!options.offset) throw UsageError("--offset: not X,Y in mm, each -50 to 50: " + text);
        } else if (arg == "--layout") {
            const std::string text = value();
            options.layout = sheets::ParseLayout(text);
            if (!options.layout) throw UsageError("--layout: lines or table, not " + text);
        } else if (arg == "--sort") {
            const std::string order = Lower(value());
            // No word sets SortOrder::Log, so after any --sort the order differs from it; the
            // check of --calls below relies on that to see that a sort was asked for.
            if (order == "call") options.sort = SortOrder::Call;
            else if (order == "date") options.sort = SortOrder::Date;
            else if (order == "bureau") options.sort = SortOrder::Bureau;
            else throw UsageError("--sort: call, date or bureau, not " + order);
        } else if (arg == "--station") options.station = value();
        else if (arg == "-o" || arg == "--output") options.output = value();
        else if (arg == "--since") options.since = date();
        else if (arg == "--until") options.until = date();
        else if (arg == "--call") options.calls.push_back(AsciiUpper(value()));
        else if (arg == "--calls") {
            // Only the name is kept here. ReadCallList reads the file later, so a mistake
            // elsewhere on the command line is reported before this file is opened.
            options.callsFile = value();
            if (options.callsFile->empty()) throw UsageError("--calls needs a file");
        } else if (arg == "--band") options.band = Lower(value());
        else if (arg == "--mode") options.mode = AsciiUpper(value());
        else if (arg == "--sent") options.sent = ParseLetters(value(), "YNRQI", arg, "QSL_SENT");
        else if (arg == "--route") options.routes = ParseLetters(value(), "BDEM", arg, "QSL_SENT_VIA");
        else if (arg == "--route-sent") {
            // E is refused here though --route takes it: that option selects records by the route
            // they hold, while this one names the way the printed cards go.
            const std::string route = AsciiUpper(value());
            if (route != "B" && route != "D" && route != "M")
                throw UsageError("--route-sent: B (bureau), D (direct) or M (manager), not " + route);
            options.routeSent = route;
        } else if (arg == "--date-format") {
            options.label.dateFormat = ParseDateFormat(value());
            // Noted beside the format itself, so that a format asked for can be told from the
            // default even when both have the same text. A contact keyed in qslprint keeps its
            // date as typed unless this is set.
            options.label.reformatDate = true;
        } else {
            // Single-dash arguments that matched nothing above, such as "-x", end here as well.
            // When a value came after an equals sign, the message shows the name without it.
            throw UsageError("unknown option " + arg + " (qsladif --help lists them)");
        }
    }
    // These only show something and leave, so they return before a log file is demanded. The loop
    // has already read the whole command line, though: an unknown option beside --help is still an
    // error.
    if (options.help || options.version || options.listStocks || options.showCountryFile) return options;
    // These three work on the station's own files and must return before the check below that asks
    // for an input file, which would refuse them all.
    if (options.unmarkRun || options.sentSince || options.settleJob) {
        // Counts which of the three were given, not what they hold: --unmark-log with --settle
        // makes 2 and is refused, one alone makes 1 and passes.
        if ((options.unmarkRun ? 1 : 0) + (options.sentSince ? 1 : 0) + (options.settleJob ? 1 : 0) > 1)
            throw UsageError("--unmark-log, --sent-since and --settle: give one of them");
        const char* const which = options.unmarkRun ? "--unmark-log" : options.sentSince ? "--sent-since" : "--settle";
        if (!options.files.empty())
            throw UsageError(which + std::string(" reads the station's own files: name no log"));
        // The contacts are written to -o, which has no default in this mode; "-" has to be given
        // to get them on the standard output.
        if (options.sentSince && !options.output) throw UsageError("--sent-since needs -o FILE (- standard output)");
        return options;
    }
    if (options.files.empty()) throw UsageError("no ADIF file named (qsladif --help)");
    if (options.station.empty()) throw UsageError("--station needs a directory");
    if (options.output && options.output->empty()) throw UsageError("-o needs a file");
    // Equal dates pass, so the same day for both selects the contacts of that one day. Either
    // limit may also stand alone.
    if (options.since && options.until && *options.until < *options.since)
        throw UsageError("--until is before --since");
    // --all takes every QSL_SENT and --sent only some, so neither could win over the other without
    // surprise.
    if (options.all && options.sent) throw UsageError("--all and --sent: give one of them");
    // The order of the call file and a sort cannot both hold, so the run is refused rather than
    // one of them being dropped silently.
    if (options.callsFile && options.sort != SortOrder::Log)
        throw UsageError("--calls keeps the order of its file: give no --sort with it");
    if (options.callsFile && !options.calls.empty()) throw UsageError("--call and --calls: give one of them");
    // A bundle is made of neighbouring cards for one country, and only the bureau order puts them
    // side by side.
    if (options.bundles && options.sort != SortOrder::Bureau) throw UsageError("--bundles needs --sort bureau");
    if (options.address && (options.bundles || options.label.group || options.mark || options.list))
        throw UsageError("--address prints address labels alone: not with --bundles, --group, --mark or --list");
    return options;
}

// Compares the identities of files, not the text of their paths, so a file is not missed merely
// because its path is spelled differently. It only throws and cannot bring back lost contents, so
// it has to run before the output is opened for writing.
void RefuseOverwrite(const Options& options) {
    if (!options.output || *options.output == "-") return;
    const std::optional<FileIdentity> output = IdentityOfPath(*options.output);
    // Without an identity there is nothing to compare. The return also matters for the tests
    // below: two empty optionals compare equal, so a station file that has no identity either
    // would otherwise be taken for the output.
    if (!output) return;
    const std::string refused = "-o " + *options.output + ": ";
    for (const std::string& name : options.files) {
        // For "-" the descriptor is asked, since the input has no name here: with "- -o log.adi <
        // log.adi" the shell has opened the very file that the output names, and this finds it.
        if ((name == "-" ? IdentityOfDescriptor(STDIN_FILENO) : IdentityOfPath(name)) == output)
            throw UsageError(refused + "is an input file, not overwritten");
    }
    // The whole list is gone through even for files this run may not touch, as the station needs
    // them on later runs. The message gives the station's name for the file beside the path the
    // user typed.
    for (const auto& [name, path] : StationFiles(options.station)) {
        if (IdentityOfPath(path) == output)
            throw UsageError(refused + "is the station's " + name + ", not overwritten");
    }
}

void ReadCallList(Options& options, std::ostream& err) {
    // With --help or --version the file is left alone, so a missing or unreadable one cannot keep
    // the text from being shown. Otherwise it has to be called after ParseOptions and before
    // callList is used, which is filled in only here.
    if (options.callsFile && !options.help && !options.version)
        options.callList = CallList::Read(*options.callsFile, err);
}

}  // namespace qsl::qsladif
