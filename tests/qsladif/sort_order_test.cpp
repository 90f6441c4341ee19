// SPDX-License-Identifier: GPL-3.0-or-later
// The order qsladif prints the records of its logs in.

#include "qsladif/sort_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsl::qsladif {
namespace {

// Builds small records from call, date and time, sorts them with SortRecords and compares the
// order through "CALL@QSO_DATE" strings. An empty date or time leaves its field out of the record,
// which is how the contact without a date is made.
adif::Record Contact(const char* call, const char* date, const char* time) {
    adif::Record record;
    record.Set("CALL", call);
    if (*date != '\0') record.Set("QSO_DATE", date);
    if (*time != '\0') record.Set("TIME_ON", time);
    return record;
}

std::vector<std::string> Calls(const std::vector<adif::Record>& records) {
    std::vector<std::string> calls;
    for (const adif::Record& record : records) calls.push_back(record.Get("CALL") + "@" + record.Get("QSO_DATE"));
    return calls;
}

TEST(SortOrder, RecordsByCallOrByDateOrAsLogged) {
    const std::vector<adif::Record> logged = {Contact("Q2BB", "20261220", "1830"), Contact("q1aa", "20261221", "0900"),
                                              Contact("Q3CC", "", ""), Contact("Q1AA", "20261219", "2359"),
                                              Contact("Q2BB", "20261219", "0001")};
    // Log must leave the order alone, so the next sort still starts from the logged order.
    std::vector<adif::Record> records = logged;
    SortRecords(records, SortOrder::Log);
    EXPECT_EQ(Calls(records), Calls(logged));
    // Case does not count: Q1AA of the 19th comes before q1aa of the 21st, and the date decides
    // within a call.
    SortRecords(records, SortOrder::Call);
    EXPECT_EQ(Calls(records),
              (std::vector<std::string>{"Q1AA@20261219", "q1aa@20261221", "Q2BB@20261219", "Q2BB@20261220", "Q3CC@"}));
    records = logged;
    // On 20261219 the time decides, 0001 before 2359; the record without a date goes last.
    SortRecords(records, SortOrder::Date);
    EXPECT_EQ(Calls(records),
              (std::vector<std::string>{"Q2BB@20261219", "Q1AA@20261219", "Q2BB@20261220", "q1aa@20261221", "Q3CC@"}));
}

}  // namespace
}  // namespace qsl::qsladif
