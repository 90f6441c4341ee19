// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/cups_printer.h"

#include <cups/cups.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "files/failure.h"
#include "files/file_error.h"
#include "printer/cups_library.h"

namespace qsl {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes are written to the server in pieces of this size.
constexpr std::size_t kWriteChunk = 4096;
// How often the job's state is asked for while waiting for it.
constexpr milliseconds kPollPause{50};
// What a job tag starts with: "cups:QUEUE:ID", and what may follow it:
// the job's uuid and the server it went to, which no restart of the
// server gives to another job (";uuid=urn:uuid:...;server=/run/cups/cups.sock").
constexpr std::string_view kTagScheme = "cups:";
constexpr std::string_view kTagUuid = ";uuid=";
constexpr std::string_view kTagServer = ";server=";

struct IppFree {
    decltype(&::ippDelete) free;
    void operator()(ipp_t* ipp) const { free(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppFree>;

struct HttpClose {
    decltype(&::httpClose) close;
    void operator()(http_t* http) const { close(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

IppMessage Ask(const CupsLibrary& cups, http_t* http, ipp_t* request) {
    return IppMessage(cups.cupsDoRequest(http, request, "/"), IppFree{cups.ippDelete});
}

bool Answered(const CupsLibrary& cups) { return cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING; }

// An operation on the server that runs past its timeout is given up.
int GiveUp(http_t*, void*) { return 0; }

// A connection to the server `host` (a socket's path, or a host name with
// `port`), or when it is empty to the one that libcups is pointed at, every
// wait on it bounded by `timeout`; null when the server does not answer.
Http Connect(const CupsLibrary& cups, milliseconds timeout, const std::string& host = {}, int port = 0) {
    const int timeoutMs = static_cast<int>(std::min<milliseconds::rep>(timeout.count(), 24 * 3600 * 1000));
    Http http(cups.httpConnect2(host.empty() ? cups.cupsServer() : host.c_str(), host.empty() ? cups.ippPort() : port,
                                nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, timeoutMs, nullptr),
              HttpClose{cups.httpClose});
    if (http) cups.httpSetTimeout(http.get(), static_cast<double>(timeout.count()) / 1000.0, GiveUp, nullptr);
    return http;
}

std::string PrinterUri(const CupsLibrary& cups, const std::string& name) {
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", name.c_str());
    return uri;
}

std::string JobUri(const CupsLibrary& cups, int id) {
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(), "/jobs/%d",
                          id);
    return uri;
}

// The string value of `name` in `message`, "" when there is none.
std::string StringOf(const CupsLibrary& cups, ipp_t* message, const char* name) {
    ipp_attribute_t* attribute = cups.ippFindAttribute(message, name, IPP_TAG_ZERO);
    const char* text = attribute != nullptr ? cups.ippGetString(attribute, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

// The attributes `wanted` of the job `id`; null when the server did not
// answer with them (cupsLastError() tells why).
IppMessage JobAttributes(const CupsLibrary& cups, http_t* http, int id, int count, const char* const* wanted) {
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, JobUri(cups, id).c_str());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr, wanted);
    IppMessage job = Ask(cups, http, request);
    if (job && !Answered(cups)) job.reset();
    return job;
}

bool RefusedAsMissing(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ||
           status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

// A queue name as CUPS allows it: printable, no blank, slash, backslash,
// quote, question mark or hash, 1 to 127 bytes.
bool ValidQueueName(std::string_view name) {
    if (name.empty() || name.size() > 127) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte < 127 && c != '/' && c != '\\' && c != '"' && c != '\'' && c != '?' && c != '#';
    });
}

// A job as its tag names it.
struct TaggedJob {
    std::string queue;
    int id = 0;
    std::string uuid;  // empty in the tags of earlier versions
    std::string host;  // the server, as Connect takes it; empty: the one libcups is pointed at
    int port = 0;
};

// The server libcups is pointed at, as a tag keeps it: a socket's path, or
// a host name and its port ("print.example:631").
std::string ServerName(const CupsLibrary& cups) {
    const std::string host = cups.cupsServer();
    return host.starts_with('/') ? host : host + ":" + std::to_string(cups.ippPort());
}

// A tag's text holds no blank, no ';' and no byte beyond ASCII: those are
// written as "%XX".
std::string TagText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 32 || byte >= 127 || c == '%' || c == ';') {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> FromTagText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size()) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

std::string MakeTag(const std::string& queue, int id, const std::string& uuid, const std::string& server) {
    std::string tag = std::string(kTagScheme) + queue + ":" + std::to_string(id);
    if (!uuid.empty()) tag += std::string(kTagUuid) + TagText(uuid) + std::string(kTagServer) + TagText(server);
    return tag;
}

// The job of a tag "cups:QUEUE:ID", with its uuid and server when they
// follow: QUEUE a valid queue name, ID a positive number in plain decimal
// digits. Nothing for anything else.
std::optional<TaggedJob> ParseTag(std::string_view tag) {
    if (!tag.starts_with(kTagScheme)) return std::nullopt;
    tag.remove_prefix(kTagScheme.size());
    TaggedJob job;
    if (const std::size_t extra = tag.find(kTagUuid); extra != std::string_view::npos) {
        const std::string_view rest = tag.substr(extra + kTagUuid.size());
        const std::size_t server = rest.find(kTagServer);
        if (server == std::string_view::npos) return std::nullopt;
        const std::optional<std::string> uuid = FromTagText(rest.substr(0, server));
        std::optional<std::string> host = FromTagText(rest.substr(server + kTagServer.size()));
        if (!uuid || uuid->empty() || !host || host->empty()) return std::nullopt;
        if (!host->starts_with('/')) {
            const std::size_t colon = host->rfind(':');
            if (colon == std::string::npos) return std::nullopt;
            const auto [end, error] = std::from_chars(host->data() + colon + 1, host->data() + host->size(), job.port);
            if (error != std::errc() || end != host->data() + host->size() || job.port <= 0) return std::nullopt;
            host->resize(colon);
        }
        job.uuid = *uuid;
        job.host = *host;
        tag = tag.substr(0, extra);
    }
    const std::size_t colon = tag.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = tag.substr(0, colon);
    const std::string_view digits = tag.substr(colon + 1);
    if (!ValidQueueName(name) || digits.empty() || digits.front() == '0') return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), job.id);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    job.queue = name;
    return job;
}

// Whether `job` is held because its backend failed: under the retry-job
// error policy the server holds it to try again minutes later, the queue
// still idle. The run has failed all the same.
bool HeldAfterItsBackendFailed(const CupsLibrary& cups, ipp_t* job) {
    ipp_attribute_t* state = cups.ippFindAttribute(job, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* reasons = cups.ippFindAttribute(job, "job-state-reasons", IPP_TAG_KEYWORD);
    return state != nullptr && cups.ippGetInteger(state, 0) == IPP_JSTATE_HELD && reasons != nullptr &&
           cups.ippContainsString(reasons, "resources-are-not-ready") != 0;
}

// What the server says of `job`. A job of its tag's number that is not
// the one the tag names (another queue's, another uuid) is someone else's:
// the one asked for is no longer known, and when the tag holds its uuid,
// its fate can no longer be known either.
JobState StateOf(const CupsLibrary& cups, http_t* http, const TaggedJob& job) {
    const JobState unknown = job.uuid.empty() ? JobState::Gone : JobState::Lost;
    static const char* const kWanted[] = {"job-state", "job-printer-uri", "job-uuid"};
    const IppMessage found = JobAttributes(cups, http, job.id, 3, kWanted);
    if (!found) return cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? unknown : JobState::Unreachable;
    const std::string printerUri = StringOf(cups, found.get(), "job-printer-uri");
    if (!printerUri.empty()) {
        char scheme[32], user[256], host[256], resource[HTTP_MAX_URI];
        int port = 0;
        if (cups.httpSeparateURI(HTTP_URI_CODING_ALL, printerUri.c_str(), scheme, sizeof scheme, user, sizeof user,
                                 host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
            return JobState::Unreachable;
        if (resource != "/printers/" + job.queue && resource != "/classes/" + job.queue) return unknown;
    }
    if (!job.uuid.empty() && StringOf(cups, found.get(), "job-uuid") != job.uuid) return unknown;
    ipp_attribute_t* state = cups.ippFindAttribute(found.get(), "job-state", IPP_TAG_ENUM);
    if (state == nullptr) return JobState::Unreachable;
    switch (cups.ippGetInteger(state, 0)) {
        case IPP_JSTATE_COMPLETED: return JobState::Completed;
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED: return JobState::Failed;
        // A job stopped with its queue goes on when the queue is started
        // again: it may still print.
        default: return JobState::Open;
    }
}

}  // namespace

std::string JobName(const std::string& tag) {
    if (!tag.starts_with(kTagScheme)) return tag;
    return tag.substr(0, tag.find(kTagUuid));
}

struct CupsPrinter::Connection {
    Http http;
};

bool CupsQueueFromLink(const std::string& target, std::string& queue) {
    if (!target.starts_with(kTagScheme)) return false;
    queue = target.substr(kTagScheme.size());
    return true;
}

CupsPrinter::CupsPrinter(std::string queue, milliseconds timeout, std::function<void()> whileWaiting,
                         std::string library)
    : queue_(std::move(queue)),
      timeout_(timeout),
      whileWaiting_(std::move(whileWaiting)),
      library_(std::move(library)) {}

CupsPrinter::~CupsPrinter() { DropJob(); }

void CupsPrinter::Close() {
    jobId_ = 0;
    connection_.reset();
}

void CupsPrinter::DropJob(bool jobOver) {
    if (jobId_ != 0) {
        // Its tag is kept unless the job is known to print nothing more:
        // a job that the server could not be told of may still print.
        if (jobOver) {
            tag_.clear();
        } else if (connection_) {
            cups_->cupsCancelJob2(connection_->http.get(), destination_.c_str(), jobId_, 0);
            if (Answered(*cups_)) tag_.clear();
        }
    }
    Close();
}

void CupsPrinter::Abandon(const char* message, bool jobOver) {
    DropJob(jobOver);
    throw Failure(message);
}

void CupsPrinter::Refused(const char* message) {
    const char* text = cups_->cupsLastErrorString();
    reason_ = text != nullptr ? text : "";
    Abandon(message);
}

void CupsPrinter::OpenJob(DocumentFormat format, std::string_view media) {
    tag_.clear();
    reason_.clear();
    if (!queue_.empty() && !ValidQueueName(queue_)) Abandon("Device unavailable");
    if (!cups_) cups_ = std::make_unique<const CupsLibrary>(LoadCupsLibrary(library_.c_str()));
    const CupsLibrary& cups = *cups_;
    connection_ = std::make_unique<Connection>(Connection{Connect(cups, timeout_)});
    if (!connection_->http) Refused("Device unavailable");
    http_t* http = connection_->http.get();

    if (queue_.empty()) {
        const char* name = cups.cupsGetDefault2(http);
        if (name == nullptr) Refused("Device unavailable");
        // A default from lpoptions may name an instance ("labels/raw"): the
        // job goes to its queue.
        destination_ = name;
        destination_ = destination_.substr(0, destination_.find('/'));
        if (!ValidQueueName(destination_)) Abandon("Device unavailable");
    } else {
        destination_ = queue_;
    }

    // The queue must exist, accept jobs and not be stopped.
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(cups, destination_).c_str());
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
    const IppMessage printer = Ask(cups, http, request);
    if (!printer || !Answered(cups))
        Refused(!printer || RefusedAsMissing(cups.cupsLastError()) ? "Device unavailable" : "Device I/O error");
    reason_ = StringOf(cups, printer.get(), "printer-state-message");
    ipp_attribute_t* accepting = cups.ippFindAttribute(printer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting != nullptr && !cups.ippGetBoolean(accepting, 0)) Abandon("Device unavailable");
    ipp_attribute_t* state = cups.ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM);
    if (state != nullptr && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) Abandon("Device timeout");
    reason_.clear();

    // The stock's paper, at its own size: a queue whose default paper is
    // another would otherwise shrink the page onto its own and move every
    // label.
    cups_option_t* options = nullptr;
    int optionCount = 0;
    if (!media.empty()) {
        optionCount = cups.cupsAddOption("media", std::string(media).c_str(), optionCount, &options);
        optionCount = cups.cupsAddOption("print-scaling", "none", optionCount, &options);
    }
    jobId_ = cups.cupsCreateJob(http, destination_.c_str(), "qslprint", optionCount, options);
    cups.cupsFreeOptions(optionCount, options);
    if (jobId_ == 0) Refused(RefusedAsMissing(cups.cupsLastError()) ? "Device unavailable" : "Device I/O error");
    // The job's number may go to another job after a restart of the server;
    // its uuid never does. A server that gives none leaves the number.
    static const char* const kUuid[] = {"job-uuid"};
    const IppMessage made = JobAttributes(cups, http, jobId_, 1, kUuid);
    tag_ =
        MakeTag(destination_, jobId_, made ? StringOf(cups, made.get(), "job-uuid") : std::string(), ServerName(cups));
    // The job holds no document yet, so nothing of it can print before
    // whoever keeps its tag has it.
    if (jobStarted_) {
        try {
            jobStarted_(tag_);
        } catch (...) {
            DropJob();
            throw;
        }
    }
    const char* type = format == DocumentFormat::Pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    if (cups.cupsStartDocument(http, destination_.c_str(), jobId_, "labels", type, 1) != HTTP_STATUS_CONTINUE)
        Refused("Device I/O error");
}

void CupsPrinter::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kWriteChunk);
        if (cups_->cupsWriteRequestData(connection_->http.get(), bytes.data(), piece) != HTTP_STATUS_CONTINUE)
            Refused("Device I/O error");
        bytes.remove_prefix(piece);
    }
}

JobEnd CupsPrinter::FinishJob() {
    if (cups_->cupsFinishDocument(connection_->http.get(), destination_.c_str()) > IPP_STATUS_OK_CONFLICTING)
        Refused(RefusedAsMissing(cups_->cupsLastError()) ? "Device unavailable" : "Device fault");
    const JobEnd end = WaitForJob();
    Close();
    return end;
}

JobEnd CupsPrinter::PrintDocument(std::string_view document, DocumentFormat format, std::string_view media) {
    if (document.empty()) {
        // A run that sends nothing makes no job.
        tag_.clear();
        return JobEnd::Delivered;
    }
    OpenJob(format, media);
    Write(document);
    return FinishJob();
}

JobEnd CupsPrinter::PrintSpooled(const DocumentSpool& document, DocumentFormat format, std::string_view media) {
    if (document.size() == 0) {
        tag_.clear();
        return JobEnd::Delivered;
    }
    OpenJob(format, media);
    try {
        document.ForEachPiece([this](std::string_view piece) { Write(piece); });
    } catch (const FileFailure&) {
        // The spool could not be read back: the job, cut short, goes.
        Abandon("Device I/O error");
    }
    return FinishJob();
}

JobEnd CupsPrinter::WaitForJob() {
    const CupsLibrary& cups = *cups_;
    http_t* http = connection_->http.get();
    const Clock::time_point deadline = Clock::now() + timeout_;
    for (;;) {
        static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
        const IppMessage job = JobAttributes(cups, http, jobId_, 3, kWanted);
        ipp_attribute_t* state = job ? cups.ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM) : nullptr;
        if (state == nullptr) Refused("Device I/O error");
        const int jobState = cups.ippGetInteger(state, 0);
        if (jobState == IPP_JSTATE_COMPLETED) return JobEnd::Delivered;
        if (jobState == IPP_JSTATE_STOPPED || jobState == IPP_JSTATE_CANCELED || jobState == IPP_JSTATE_ABORTED ||
            HeldAfterItsBackendFailed(cups, job.get())) {
            reason_ = StringOf(cups, job.get(), "job-printer-state-message");
            Abandon("Device fault", jobState == IPP_JSTATE_CANCELED || jobState == IPP_JSTATE_ABORTED);
        }
        // A job still waiting behind a queue that its failure stopped will
        // not print: that is a failed job too.
        ipp_t* asked = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups.ippAddString(asked, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          PrinterUri(cups, destination_).c_str());
        const IppMessage printer = Ask(cups, http, asked);
        ipp_attribute_t* printerState =
            printer ? cups.ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM) : nullptr;
        if (printerState != nullptr && cups.ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED) {
            reason_ = StringOf(cups, printer.get(), "printer-state-message");
            Abandon("Device fault");
        }

        if (Clock::now() >= deadline) {
            // Printing has started: the printer takes the rest at its pace,
            // and the tag tells later whether it got to the end.
            if (jobState == IPP_JSTATE_PROCESSING) return JobEnd::Queued;
            Abandon("Device timeout");
        }
        std::this_thread::sleep_for(kPollPause);
        if (whileWaiting_) {
            try {
                whileWaiting_();
            } catch (...) {
                // The job is whole on the server by now: leave it to print,
                // and keep its tag to ask after it later.
                Close();
                throw;
            }
        }
    }
}

JobState AskPrintJob(const std::string& tag, milliseconds timeout, const std::string& library) {
    if (!tag.starts_with(kTagScheme)) return JobState::Unreachable;
    // No server ever made such a job.
    const std::optional<TaggedJob> job = ParseTag(tag);
    if (!job) return JobState::Gone;
    try {
        const CupsLibrary cups = LoadCupsLibrary(library.c_str());
        // The server the job went to, when the tag says which.
        const Http http = Connect(cups, timeout, job->host, job->port);
        if (!http) return JobState::Unreachable;
        return StateOf(cups, http.get(), *job);
    } catch (...) {
        return JobState::Unreachable;
    }
}

}  // namespace qsl
