#pragma once
// A printer queue of CUPS, reached through libcups. The bytes of one label
// run or alignment grid go to the queue as one raw job, opened at the run's
// first byte and closed when the run ends, so that the job prints at once.
// libcups is loaded at the first job, not at the program's start.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "labels/printer_device.h"

namespace qsl {

struct CupsLibrary;

// The library that a CUPS queue is reached through.
inline constexpr const char* kLibcups = "libcups.so.2";

class CupsPrinter : public PrinterDevice {
public:
    // `queue` names the destination; empty is the default destination.
    // `timeout` bounds every wait for the server and for the job to be
    // taken; `whileWaiting` is called between looks at the job (it may
    // throw to end the run). `library` is the libcups to load.
    CupsPrinter(std::string queue, std::chrono::milliseconds timeout, std::function<void()> whileWaiting = {},
                std::string library = kLibcups);
    // A job still open (a run cut short) is cancelled.
    ~CupsPrinter() override;
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    // Adds the byte to the job, opening one first when none is open.
    // Throws Failure: "Device unavailable" (no libcups, no server, no such
    // queue, a queue that refuses jobs), "Device timeout" (a stopped queue), "Device
    // I/O error" (any other refusal); the job is cancelled then.
    void Send(std::uint8_t byte) override;

    // Closes the open job and waits until the queue has taken it (its
    // printing started or done). Throws Failure("Device fault") for a job
    // that failed, ("Device timeout") for one not taken within the timeout
    // (it is cancelled), and as Send.
    void EndJob() override;

    bool jobOpen() const { return jobId_ != 0; }
    const std::string& queue() const { return queue_; }

private:
    struct Connection;

    void OpenJob();
    void Flush();
    void WaitUntilTaken();
    // Cancels the open job (if any), drops the connection and throws.
    [[noreturn]] void Abandon(const char* message);

    std::string queue_;
    std::chrono::milliseconds timeout_;
    std::function<void()> whileWaiting_;
    std::string library_;
    std::unique_ptr<const CupsLibrary> cups_;  // loaded at the first job, kept
    std::unique_ptr<Connection> connection_;
    std::string destination_;  // the queue's own name, the default resolved
    int jobId_ = 0;
    std::string pending_;  // bytes not yet written to the server
};

// The queue that an LPT1 link target such as "cups:EPSON_LX-350" (or "cups:"
// for the default destination) names; false when `target` is no such name.
bool CupsQueueFromLink(const std::string& target, std::string& queue);

}  // namespace qsl
