// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The label run: the printer set-up bytes, then one six-line QSL label for
// each contact of the batch, in slot order.

#include <span>

#include "printer/printer_port.h"
#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

// Prints slots 1 to currentSlot - 1 of `batch` and ends the run's job, with
// what the printer says of it. Reads nothing from the keyboard and writes
// nothing to the screen; a printer failure leaves at once with the bytes
// sent so far on the paper.
JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile);
// The same for the slots `slots` of the batch alone, in the order given.
JobEnd PrintLabels(PrinterPort& printer, const ContactBatch& batch, const StationProfile& profile,
                   std::span<const int> slots);

// A contact from elsewhere (a log file) with the station that made it: the
// profile with the name, call, rig and antenna of that day.
struct StationContact {
    ContactRecord contact;
    StationProfile station;
};

// The same run for contacts from elsewhere: the set-up bytes, then one label
// each, in order, each with its own station.
void PrintLabelRun(PrinterPort& printer, std::span<const StationContact> contacts);

}  // namespace qsl
