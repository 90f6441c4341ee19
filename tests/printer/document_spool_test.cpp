// SPDX-License-Identifier: GPL-3.0-or-later
// A document spooled as it is made: read back whole and in bounded pieces,
// in a file that no directory shows.

#include "printer/document_spool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/station_dir.h"

namespace qsl {
namespace {

TEST(DocumentSpool, GivesBackWhatWasAppendedInBoundedPiecesAndNamesNoFile) {
    test::StationDir temporary;
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    {
        DocumentSpool spool;
        std::string written;
        // Many small pieces, as cairo writes them, past several pieces read back.
        for (int n = 0; written.size() < 3 * DocumentSpool::kPiece + 17; ++n) {
            const std::string piece = std::to_string(n) + (n % 7 == 0 ? std::string(5000, 'x') : "") + ";";
            spool.Append(piece);
            written += piece;
        }
        spool.Append("");
        spool.Finish();
        EXPECT_EQ(spool.size(), written.size());
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

        std::string read;
        int pieces = 0;
        spool.ForEachPiece([&](std::string_view piece) {
            EXPECT_LE(piece.size(), DocumentSpool::kPiece);
            read.append(piece);
            ++pieces;
        });
        EXPECT_EQ(read, written);
        EXPECT_GE(pieces, 4);
        EXPECT_EQ(spool.Whole(), written);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    if (before != nullptr) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");

    DocumentSpool empty;
    empty.Finish();
    EXPECT_EQ(empty.Whole(), "");
}

}  // namespace
}  // namespace qsl
