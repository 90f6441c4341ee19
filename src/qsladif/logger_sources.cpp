// SPDX-License-Identifier: GPL-3.0-or-later
#include "qsladif/logger_sources.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "files/failure.h"
#include "loggers/password_file.h"

namespace qsl::qsladif {

namespace {

// The name of the user who runs this, CQRLOG's user on its own server.
std::string OwnUserName() {
    // The password database's entry may be missing for a user id, so a null entry is tested before
    // its name is read. The return copies the name into a string, since getpwuid's result lies in
    // storage that a later call may overwrite.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    return {};
}

}  // namespace

LoggerSources::LoggerSources(const Options& options, bool write) : options_(&options), write_(write) {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME leaves home_ empty, which SourceOf and Open take as having
    // no home directory.
    if (home != nullptr && home[0] == '/') home_ = home;
}

std::optional<loggers::LoggerSource> LoggerSources::SourceOf(const std::string& name) const {
    const std::optional<loggers::LoggerSource> source = loggers::ParseLoggerSource(name, home_);
    // A name that ends in its colon gives no file and so depends on the home directory; qlog:FILE
    // passes without one.
    if (source && home_.empty() && source->kind != loggers::LoggerKind::Cqrlog && name.back() == ':')
        throw Failure(name + " needs the home directory, and HOME is not a full path: name the log's file");
    return source;
}

loggers::LoggerLog& LoggerSources::Open(const loggers::LoggerSource& source) {
    // The first use puts a null pointer in the map. If a step below throws, the slot stays null
    // and the next call tries again.
    auto& log = open_[source.name];
    if (log) return *log;
    loggers::OpenOptions open;
    open.readOnly = !write_;
    if (source.kind == loggers::LoggerKind::Cqrlog) {
        loggers::ServerAddress& server = open.server;
        server.host = options_->cqrlogHost;
        server.socket = options_->cqrlogSocket;
        // CQRLOG's own socket is the fallback only when neither socket nor host is named, so a
        // host given alone stays in force.
        if (server.socket.empty() && server.host.empty()) {
            if (home_.empty()) throw Failure(source.name + ": CQRLOG's own server needs HOME: name --cqrlog-socket");
            server.socket = loggers::CqrlogSocket(home_);
        }
        if (options_->cqrlogPort) server.port = *options_->cqrlogPort;
        server.user = options_->cqrlogUser.empty() ? OwnUserName() : options_->cqrlogUser;
        if (!options_->cqrlogPasswordFile.empty())
            server.password = loggers::ReadPasswordFile(options_->cqrlogPasswordFile);
    }
    log = loggers::OpenLoggerLog(source, open);
    return *log;
}

loggers::LoggerLog& LoggerSources::OpenToRead(const loggers::LoggerSource& source) {
    loggers::LoggerLog& log = Open(source);
    // Noted only after Open returns: a log that failed to open, or was opened through Open alone,
    // does not count for ReadThisRun.
    read_.insert(source.name);
    return log;
}

}  // namespace qsl::qsladif
