// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer queue of CUPS, reached through libcups. The bytes of one label
// run or alignment grid go to the queue as one raw job, opened at the run's
// first byte and closed when the run ends, so that the job prints at once;
// a document of page labels is one job of its own, in its format (a PDF as
// application/pdf, which the queue's filters turn into what its printer
// takes).
// libcups is loaded at the first job, not at the program's start.
//
// Each job has a tag, "cups:QUEUE:ID" (the queue's own name, the default
// destination resolved, and the job's number on the server) followed by
// what no restart of the server gives to another job, the job's uuid and
// the server it went to (";uuid=urn:uuid:...;server=/run/cups/cups.sock"),
// by which whoever keeps the run's contacts can ask later what became of a
// job that was still printing when the run ended.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "printer/print_job.h"
#include "printer/printer_device.h"

namespace qsl {

struct CupsLibrary;

// The library that a CUPS queue is reached through.
inline constexpr const char* kLibcups = "libcups.so.2";

class CupsPrinter : public PrinterDevice {
public:
    // `queue` names the destination; empty is the default destination.
    // `timeout` bounds every wait for the server and the wait for the job
    // to print; `whileWaiting` is called between looks at the job (it may
    // throw to end the run). `library` is the libcups to load.
    CupsPrinter(std::string queue, std::chrono::milliseconds timeout, std::function<void()> whileWaiting = {},
                std::string library = kLibcups);
    // A job still open (a run cut short) is cancelled.
    ~CupsPrinter() override;
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    // The document as one job in `format`: the queue is checked, the job
    // made (the job-started function hears of it before its first byte
    // goes), the document written, and the job waited for up to the
    // timeout: Delivered once the server says it completed; Queued when it
    // is still printing as the wait runs out (its tag tells later how it
    // ended). An empty document makes no job. Throws Failure: "Device
    // unavailable" (no libcups, no server, no such queue, a queue that
    // refuses jobs), "Device timeout" (a stopped queue, or a job that did
    // not start printing within the wait), "Device fault" (a job that
    // failed, whose queue stopped, or that the server holds to try again
    // after its backend failed), "Device I/O error" (any other refusal,
    // a server that stops answering); the job is cancelled then. A throw
    // from `whileWaiting` leaves the job, whole on the server, to print.
    // A job with `media` asks for that paper and for no scaling, so that
    // the pages print at their own size, where they were drawn.
    JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view media = {}) override;
    // Sent a piece at a time as it is read back.
    JobEnd PrintSpooled(const DocumentSpool& document, DocumentFormat format, std::string_view media = {}) override;

    // The tag of the current or last run's job: set when the job is made;
    // after a failure kept only while the job may still print (the server
    // could not be told to cancel it, or the wait was broken off); empty
    // after a run that sent nothing.
    std::string jobTag() const override { return tag_; }
    void SetJobStarted(JobStarted started) override { jobStarted_ = std::move(started); }
    // What the server said of the last failure in its own words ("" when
    // it said nothing), for a report beyond the printer's message.
    std::string failureReason() const override { return reason_; }

    const std::string& queue() const { return queue_; }

private:
    struct Connection;

    void OpenJob(DocumentFormat format, std::string_view media);
    void Write(std::string_view bytes);
    // Closes the job's document and waits for it to print.
    JobEnd FinishJob();
    JobEnd WaitForJob();
    // Forgets the open job, if any, cancelling it unless `jobOver` (the
    // server ended it already), and drops the connection.
    void DropJob(bool jobOver = false);
    // Forgets the run's job and connection; the tag stays.
    void Close();
    // DropJob, then throws Failure(message).
    [[noreturn]] void Abandon(const char* message, bool jobOver = false);
    // Abandon for a request that the server refused or did not answer,
    // keeping libcups' account of it as the reason.
    [[noreturn]] void Refused(const char* message);

    std::string queue_;
    std::chrono::milliseconds timeout_;
    std::function<void()> whileWaiting_;
    std::string library_;
    JobStarted jobStarted_;
    std::unique_ptr<const CupsLibrary> cups_;  // loaded at the first job, kept
    std::unique_ptr<Connection> connection_;
    std::string destination_;  // the queue's own name, the default resolved
    int jobId_ = 0;            // the open job; 0 between runs
    std::string tag_;
    std::string reason_;
};

// The queue that an LPT1 link target such as "cups:EPSON_LX-350" (or "cups:"
// for the default destination) names; false when `target` is no such name.
bool CupsQueueFromLink(const std::string& target, std::string& queue);

// What became of the job tagged `tag` (CupsPrinter::jobTag), asked of the
// server it went to (of the one libcups is pointed at, for a tag that does
// not say), each wait bounded by `timeout`: Open (pending, held, printing,
// or stopped with its queue), Completed, Failed (cancelled or aborted),
// Lost (a tag with the job's uuid: the server knows no such job, or gave
// its number to another), Gone (a tag without: the server knows no such
// job on that queue; or the tag is malformed, and no server could know it)
// or Unreachable (no libcups, no answer, or a tag that is not a CUPS job's).
// Loads `library` at the first call. Never throws.
JobState AskPrintJob(const std::string& tag, std::chrono::milliseconds timeout, const std::string& library = kLibcups);

// The job of `tag` as messages name it and an operator types it: its
// "cups:QUEUE:ID", without what follows. Any other tag as it is.
std::string JobName(const std::string& tag);

}  // namespace qsl
