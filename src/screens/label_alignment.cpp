// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/label_alignment.h"

#include <string>

#include "text/color.h"

namespace qsl {

namespace {

constexpr int kQuestionRow = 8;

// Only a single "Y" or "y" counts. An empty answer is a no, which fits the bracketed N in both
// questions.
bool IsYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

}  // namespace

void LabelAlignment(TextConsole& console, const std::function<void()>& printTest) {
    console.ClearScreen();
    console.SetColor(kYellow, kBlack);
    console.MoveCursor(4, 32);
    console.WriteText("Label Alignment");
    console.MoveCursor(6, 12);
    console.WriteLine("Please load your labels now if you have not done so yet.");

    console.MoveCursor(kQuestionRow, 24);
    std::string answer = console.InputText("Proceed with alignment (Y/[N]) ? ", false);
    while (IsYes(answer)) {
        printTest();
        // The repeat question starts at column 25, one further right than the first, so without
        // this blanking the "P" of "Proceed" at column 24 would stay on the row.
        console.MoveCursor(kQuestionRow, 1);
        console.WriteLine(BlankLine());
        console.MoveCursor(kQuestionRow, 25);
        answer = console.InputText("Run Alignment Again (Y/[N]) ? ", false);
    }
}

}  // namespace qsl
