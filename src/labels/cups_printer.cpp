/*
 * Gathers single bytes into one raw CUPS job and sees that job through to the printer. The first
 * Send opens a connection, checks the queue and creates the job; later bytes collect in pending_
 * and go out in chunks. EndJob writes the remainder, finishes the document and polls until the job
 * is printed, printing at the deadline, or failed. A non-zero jobId_ means that a job is open, and
 * the methods rely on it to decide whether to open, finish or cancel. Failures found here leave
 * through Abandon, which resets that state so that the next Send can start afresh.
 */
#include "labels/cups_printer.h"

#include <cups/cups.h>

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

#include "core/failure.h"
#include "labels/cups_library.h"

namespace qsl {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes are written to the server in pieces of this size.
constexpr std::size_t kWriteChunk = 4096;
// How often the job's state is asked for while waiting for it.
constexpr milliseconds kPollPause{50};

// The deleter carries its function pointer because libcups is loaded at run time and cannot be
// linked to directly. unique_ptr does not call it for a null reply.
struct IppFree {
    decltype(&::ippDelete) free;
    void operator()(ipp_t* ipp) const { free(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppFree>;

// cupsDoRequest frees the request itself, so callers must not use or delete it afterwards. The
// reply may be null.
IppMessage Ask(const CupsLibrary& cups, http_t* http, ipp_t* request) {
    return IppMessage(cups.cupsDoRequest(http, request, "/"), IppFree{cups.ippDelete});
}

// An operation on the server that runs past its timeout is given up.
int GiveUp(http_t*, void*) { return 0; }

// The host part is fixed; which server is asked depends on the connection, and the path picks the
// queue.
std::string PrinterUri(const CupsLibrary& cups, const std::string& name) {
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", name.c_str());
    return uri;
}

// These refusals are reported as "Device unavailable"; other ones get the caller's own message.
bool RefusedAsMissing(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ||
           status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

// A queue name as CUPS allows it: printable, no blank, slash, backslash,
// quote or hash, at most 127 bytes.
bool ValidQueueName(const std::string& name) {
    if (name.size() > 127) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // Compared as unsigned, since a plain char may be negative for bytes above 127. Codes 33
        // to 126 pass, less the listed marks. An empty name passes too, so OpenJob tests for that
        // separately.
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte < 127 && c != '/' && c != '\\' && c != '"' && c != '\'' && c != '#';
    });
}

}  // namespace

struct CupsPrinter::Connection {
    struct HttpClose {
        decltype(&::httpClose) close;
        void operator()(http_t* http) const { close(http); }
    };
    std::unique_ptr<http_t, HttpClose> http;
};

// "cups:" alone succeeds with an empty queue, which means the default destination. On false
// `queue` is left untouched.
bool CupsQueueFromLink(const std::string& target, std::string& queue) {
    constexpr std::string_view kScheme = "cups:";
    if (target.compare(0, kScheme.size(), kScheme) != 0) return false;
    queue = target.substr(kScheme.size());
    return true;
}

CupsPrinter::CupsPrinter(std::string queue, milliseconds timeout, std::function<void()> whileWaiting,
                         std::string library)
    : queue_(std::move(queue)),
      timeout_(timeout),
      whileWaiting_(std::move(whileWaiting)),
      library_(std::move(library)) {}

// Bytes still in pending_ are dropped, not flushed. connection_ is declared after cups_ and so is
// destroyed before it.
CupsPrinter::~CupsPrinter() {
    if (connection_ && jobId_ != 0) cups_->cupsCancelJob2(connection_->http.get(), destination_.c_str(), jobId_, 0);
}

// The cancel needs the connection, so it comes before the reset. Clearing jobId_ keeps the
// destructor from cancelling again, and clearing pending_ keeps old bytes out of the next job.
void CupsPrinter::Abandon(const char* message) {
    if (connection_ && jobId_ != 0) cups_->cupsCancelJob2(connection_->http.get(), destination_.c_str(), jobId_, 0);
    jobId_ = 0;
    pending_.clear();
    connection_.reset();
    throw Failure(message);
}

void CupsPrinter::OpenJob() {
    if (!queue_.empty() && !ValidQueueName(queue_)) Abandon("Device unavailable");
    if (!cups_) cups_ = std::make_unique<const CupsLibrary>(LoadCupsLibrary(library_.c_str()));
    const CupsLibrary& cups = *cups_;
    // The cap of one day, 86,400,000 ms, fits an int; a longer timeout could overflow in the cast.
    const int timeoutMs = static_cast<int>(std::min<milliseconds::rep>(timeout_.count(), 24 * 3600 * 1000));
    connection_ = std::make_unique<Connection>();
    connection_->http = {cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                           1, timeoutMs, nullptr),
                         Connection::HttpClose{cups.httpClose}};
    if (!connection_->http) Abandon("Device unavailable");
    http_t* http = connection_->http.get();
    // This call takes seconds, so 1500 ms becomes 1.5.
    cups.httpSetTimeout(http, static_cast<double>(timeout_.count()) / 1000.0, GiveUp, nullptr);

    if (queue_.empty()) {
        const char* name = cups.cupsGetDefault2(http);
        if (name == nullptr) Abandon("Device unavailable");
        // A default from lpoptions may name an instance ("labels/raw"): the
        // job goes to its queue.
        destination_ = name;
        // Without a slash, find returns npos and substr keeps the whole name.
        destination_ = destination_.substr(0, destination_.find('/'));
    } else {
        destination_ = queue_;
    }

    // The queue must exist, accept jobs and not be stopped.
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(cups, destination_).c_str());
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
    const IppMessage printer = Ask(cups, http, request);
    // Statuses up to IPP_STATUS_OK_CONFLICTING count as success. No reply at all is treated like a
    // missing queue.
    if (!printer || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        Abandon(!printer || RefusedAsMissing(cups.cupsLastError()) ? "Device unavailable" : "Device I/O error");
    // An attribute that the server leaves out is not taken as a refusal; the same holds for the
    // state below.
    ipp_attribute_t* accepting = cups.ippFindAttribute(printer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting != nullptr && !cups.ippGetBoolean(accepting, 0)) Abandon("Device unavailable");
    ipp_attribute_t* state = cups.ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM);
    if (state != nullptr && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) Abandon("Device timeout");

    // From here on a failure has a job to cancel, which is why the queue is checked first. An id
    // of 0 means that none was created.
    jobId_ = cups.cupsCreateJob(http, destination_.c_str(), "qslprint", 0, nullptr);
    if (jobId_ == 0) Abandon(RefusedAsMissing(cups.cupsLastError()) ? "Device unavailable" : "Device I/O error");
    // The raw format asks CUPS to pass the printer's control bytes on unconverted. The final 1
    // marks this as the job's last document.
    if (cups.cupsStartDocument(http, destination_.c_str(), jobId_, "labels", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        Abandon("Device I/O error");
}

void CupsPrinter::Flush() {
    if (pending_.empty()) return;
    if (cups_->cupsWriteRequestData(connection_->http.get(), pending_.data(), pending_.size()) != HTTP_STATUS_CONTINUE)
        Abandon("Device I/O error");
    pending_.clear();
}

void CupsPrinter::Send(std::uint8_t byte) {
    if (jobId_ == 0) OpenJob();
    pending_.push_back(static_cast<char>(byte));
    // The 4096th byte triggers a write, so pending_ stays below one chunk between calls.
    if (pending_.size() >= kWriteChunk) Flush();
}

void CupsPrinter::EndJob() {
    if (jobId_ == 0) return;
    // Writes the tail: of 5000 bytes, Send has written 4096 and 904 are left.
    Flush();
    if (cups_->cupsFinishDocument(connection_->http.get(), destination_.c_str()) > IPP_STATUS_OK_CONFLICTING)
        Abandon(RefusedAsMissing(cups_->cupsLastError()) ? "Device unavailable" : "Device fault");
    // jobId_ is cleared only after the wait, because Abandon needs it to cancel a job that fails
    // or times out.
    WaitUntilTaken();
    jobId_ = 0;
    connection_.reset();
}

void CupsPrinter::WaitUntilTaken() {
    const CupsLibrary& cups = *cups_;
    http_t* http = connection_->http.get();
    char jobUri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, jobUri, sizeof jobUri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/jobs/%d", jobId_);
    // The deadline is tested after both queries, so even a zero timeout looks at the job once.
    const Clock::time_point deadline = Clock::now() + timeout_;
    for (;;) {
        ipp_t* request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri);
        static const char* const kWanted[] = {"job-state"};
        cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
        const IppMessage job = Ask(cups, http, request);
        ipp_attribute_t* state = job ? cups.ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM) : nullptr;
        if (state == nullptr) Abandon("Device I/O error");
        // Pending, held and processing jobs fall through to the checks below; only completion
        // returns at once.
        switch (cups.ippGetInteger(state, 0)) {
            case IPP_JSTATE_COMPLETED: return;
            case IPP_JSTATE_STOPPED:
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED: Abandon("Device fault");
            default: break;
        }
        // A job still waiting behind a queue that its failure stopped will
        // not print: that is a failed job too.
        ipp_t* asked = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups.ippAddString(asked, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          PrinterUri(cups, destination_).c_str());
        const IppMessage printer = Ask(cups, http, asked);
        ipp_attribute_t* printerState =
            printer ? cups.ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM) : nullptr;
        if (printerState != nullptr && cups.ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED)
            Abandon("Device fault");

        if (Clock::now() >= deadline) {
            // Printing has started: the printer takes the rest at its pace.
            if (cups.ippGetInteger(state, 0) == IPP_JSTATE_PROCESSING) return;
            Abandon("Device timeout");
        }
        std::this_thread::sleep_for(kPollPause);
        if (whileWaiting_) {
            try {
                // An exception skips the clean-up in EndJob, so the handler does it. With jobId_
                // at 0 the destructor finds nothing to cancel.
                whileWaiting_();
            } catch (...) {
                // The job is whole on the server by now: leave it to print.
                jobId_ = 0;
                connection_.reset();
                throw;
            }
        }
    }
}

}  // namespace qsl
