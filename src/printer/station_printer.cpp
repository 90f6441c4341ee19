// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/station_printer.h"

#include <unistd.h>

#include <array>
#include <utility>

namespace qsl {

namespace {

// The queue that `entry` names when it is a link to "cups:...".
bool LinkedQueue(const std::string& entry, std::string& queue) {
    std::array<char, 256> target{};
    const ssize_t length = ::readlink(entry.c_str(), target.data(), target.size());
    // readlink adds no terminating NUL and cuts a long target without an error, so a result that
    // fills all 256 bytes counts as cut; 255 is the longest accepted. A missing entry or one that
    // is no link gives -1.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return false;
    return CupsQueueFromLink(std::string(target.data(), static_cast<std::size_t>(length)), queue);
}

}  // namespace

// The members are set up in declaration order, so linkEntry_ and whileWaiting_ take their copies
// before line_ moves the originals away.
StationPrinter::StationPrinter(std::vector<std::string> candidates, std::chrono::milliseconds timeout,
                               std::function<void()> whileWaiting)
    : linkEntry_(candidates.empty() ? std::string() : candidates.front()),
      timeout_(timeout),
      whileWaiting_(whileWaiting),
      line_(std::move(candidates), timeout, std::move(whileWaiting)) {}

CupsPrinter* StationPrinter::CupsForRun() {
    std::string queue;
    // An open line device short-circuits the test, so the link is not even read then.
    cupsRun_ = !line_.isOpen() && !linkEntry_.empty() && LinkedQueue(linkEntry_, queue);
    if (!cupsRun_) return nullptr;
    // The same queue keeps its object, and with it the last job's state; a changed link replaces
    // it.
    if (!cups_ || cups_->queue() != queue) {
        cups_ = std::make_unique<CupsPrinter>(queue, timeout_, whileWaiting_);
        cups_->SetJobStarted(jobStarted_);
    }
    return cups_.get();
}

JobEnd StationPrinter::PrintDocument(std::string_view document, DocumentFormat format, std::string_view media) {
    // The media name goes to CUPS only; the line device is not given it.
    if (CupsPrinter* cups = CupsForRun()) return cups->PrintDocument(document, format, media);
    return line_.PrintDocument(document, format);
}

JobEnd StationPrinter::PrintSpooled(const DocumentSpool& document, DocumentFormat format, std::string_view media) {
    if (CupsPrinter* cups = CupsForRun()) return cups->PrintSpooled(document, format, media);
    return line_.PrintSpooled(document, format);
}

std::string StationPrinter::deviceName() const {
    if (!cupsRun_) return line_.deviceName();
    const std::string& queue = cups_->queue();
    return "cups:" + (queue.empty() ? std::string("(the default queue)") : queue);
}

std::string StationPrinter::jobTag() const { return cupsRun_ ? cups_->jobTag() : std::string(); }

void StationPrinter::SetJobStarted(JobStarted started) {
    jobStarted_ = std::move(started);
    // A CUPS printer made later gets the stored callback in CupsForRun.
    if (cups_) cups_->SetJobStarted(jobStarted_);
}

}  // namespace qsl
