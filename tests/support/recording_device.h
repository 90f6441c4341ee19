// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer of the tests' own: keeps every document it is given, and can
// fail (run out of paper, say) once it has taken a given number of bytes.

#include <string>
#include <vector>

#include "files/failure.h"
#include "printer/printer_device.h"

namespace qsl::test {

class RecordingDevice : public PrinterDevice {
public:
    JobEnd PrintDocument(std::string_view document, DocumentFormat format, std::string_view = {}) override {
        documents.push_back({std::string(document), format});
        if (bytes.size() + document.size() > failAfter) {
            bytes.append(document.substr(0, failAfter - bytes.size()));
            throw Failure(failure);
        }
        bytes.append(document);
        return JobEnd::Delivered;
    }

    struct Document {
        std::string bytes;
        DocumentFormat format;
    };
    std::vector<Document> documents;
    std::string bytes;  // of every document, as taken
    std::size_t failAfter = static_cast<std::size_t>(-1);
    std::string failure = "Out of paper";
};

}  // namespace qsl::test
