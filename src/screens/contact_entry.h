// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Main menu choice 1: the contact entry screen, from the batch header to the
// print command or the batch-full prompt.

#include <functional>

#include "console/text_console.h"
#include "station/contact_batch.h"
#include "station/station_profile.h"

namespace qsl {

// Where a contact batch goes once it ends: the caller prints slots 1 to
// currentSlot - 1, or goes straight back to the main menu.
enum class EntryOutcome { PrintLabels, MainMenu };

// Called with each contact the moment it is confirmed, before the next
// prompt is shown.
using ConfirmedContact = std::function<void(const ContactRecord&)>;

// Asks the batch header, then keys one contact after another into `batch`
// until the print command or the answer to the batch-full prompt.
EntryOutcome ContactEntry(TextConsole& console, ContactBatch& batch, const StationProfile& profile,
                          const ConfirmedContact& onConfirmed = {});

// Draws the contact entry screen, asks the date, frequency and mode and
// starts the batch at slot 1.
void StartBatch(TextConsole& console, ContactBatch& batch);

// After the 50th confirmed contact: print them all, or drop the batch
// (only an upper-case "N" does that).
EntryOutcome BatchFullPrompt(TextConsole& console);

}  // namespace qsl
