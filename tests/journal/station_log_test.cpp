// SPDX-License-Identifier: GPL-3.0-or-later
// The contacts as ADIF records, and the station's PENDING.ADI and
// PRINTED.ADI as qslprint keeps them.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "files/failure.h"
#include "journal/contact_adif.h"
#include "journal/station_log.h"
#include "support/station_dir.h"
#include "support/tom_profile.h"

namespace qsl {
namespace {

using test::TomProfile;

ContactRecord Contact(std::string callsign, std::string date, std::string frequency, std::string mode, std::string time,
                      std::string report, const std::string& closingText) {
    const CardRequest card = closingText == TomProfile().thanksPhrase ? CardRequest::Thanks : CardRequest::Please;
    return {std::move(callsign), std::move(frequency), std::move(mode),   std::move(date),
            std::move(time),     closingText,          std::move(report), card};
}

TEST(ContactAdif, TheWorkedExampleAsARecord) {
    const StationProfile profile = TomProfile();
    const adif::Record record = ContactToRecord(
        Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59", profile.pleasePhrase), profile, 2026);
    const std::pair<const char*, const char*> expected[] = {
        {"CALL", "Q1XYZ"},
        {"QSO_DATE", "19890303"},
        {"TIME_ON", "1423"},
        {"FREQ", "14.205"},
        {"BAND", "20m"},
        {"MODE", "SSB"},
        {"RST_SENT", "59"},
        {"QSL_SENT", "Q"},
        {"STATION_CALLSIGN", "Q9ABC"},
        {"MY_NAME", "Tom"},
        {"MY_RIG", "100 W transceiver"},
        {"MY_ANTENNA", "3-element beam"},
        {"APP_QSLPRINT_DATE", "03-III-89"},
        {"APP_QSLPRINT_CARD", "P"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(record.Get(name), value) << name;
    EXPECT_FALSE(record.Has("QSL_RCVD"));
    EXPECT_FALSE(record.Has("SUBMODE"));

    const adif::Record thanks = ContactToRecord(
        Contact("q2ab", "21.12.2026", "7,074", "ft4", "9:05", "-12", profile.thanksPhrase), profile, 2026);
    EXPECT_EQ(thanks.Get("QSL_RCVD"), "Y");
    EXPECT_EQ(thanks.Get("QSO_DATE"), "20261221");
    EXPECT_EQ(thanks.Get("TIME_ON"), "0905");
    EXPECT_EQ(thanks.Get("MODE"), "MFSK");
    EXPECT_EQ(thanks.Get("SUBMODE"), "FT4");
    EXPECT_EQ(thanks.Get("BAND"), "40m");
}

// ADIF's String fields hold ASCII: a letter outside it stands there as its
// base letter, and what was typed stays in qslprint's own fields, so that a
// label printed again from the record is the one printed first.
TEST(ContactAdif, StandardFieldsHoldAsciiAndTheTypedTextStaysBeside) {
    StationProfile profile = TomProfile();
    profile.firstName = "J\x81rgen";          // u with diaeresis, in code page 437
    profile.rigInfo = "100 W \xe0 la carte";  // alpha: no letter of ASCII
    const adif::Record record = ContactToRecord(
        Contact("OE3\x8eX", "03-III-89", "14.205", "SSB", "1423", "59\x81", profile.pleasePhrase), profile, 2026);
    EXPECT_EQ(record.Get("CALL"), "OE3AX");
    EXPECT_EQ(record.Get("RST_SENT"), "59u");
    EXPECT_EQ(record.Get("MY_NAME"), "Jurgen");
    EXPECT_EQ(record.Get("MY_RIG"), "100 W ? la carte");
    EXPECT_EQ(record.Get("MY_ANTENNA"), "3-element beam");
    EXPECT_EQ(record.Get(kTypedCall), "OE3\xc3\x84X");
    EXPECT_EQ(record.Get(kTypedMyName), "J\xc3\xbcrgen");
    EXPECT_FALSE(record.Has(kTypedMyAntenna));  // ASCII already
    for (const adif::FieldView field : record.fields()) {
        if (field.name.starts_with("APP_")) continue;
        for (unsigned char c : field.value) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << field.name;
    }
}

// The record keeps the key that was pressed, also when the two phrases of
// the profile read the same.
TEST(ContactAdif, TheCardRequestIsTheKeyNotThePhrase) {
    StationProfile profile = TomProfile();
    profile.thanksPhrase = profile.pleasePhrase;
    for (const CardRequest card : {CardRequest::Please, CardRequest::Thanks}) {
        ContactRecord contact = Contact("Q1XYZ", "03-III-89", "14.205", "SSB", "1423", "59", profile.pleasePhrase);
        contact.card = card;
        const adif::Record record = ContactToRecord(contact, profile, 2026);
        const bool thanks = card == CardRequest::Thanks;
        EXPECT_EQ(record.Get("APP_QSLPRINT_CARD"), thanks ? "T" : "P");
        EXPECT_EQ(record.Has("QSL_RCVD"), thanks);
    }
}

// A disk that can be made full, for the writes of the station log.
class SwitchableDisk : public FileOutput {
public:
    long Write(int fd, const char* data, std::size_t size) override {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        return FileOutput::Write(fd, data, size);
    }
    bool full = false;
};

std::vector<std::string> Calls(const std::vector<adif::Record>& records) {
    std::vector<std::string> calls;
    for (const adif::Record& record : records) calls.push_back(record.Get("CALL"));
    return calls;
}

std::vector<std::string> Calls(const std::string& bytes) { return Calls(adif::Read(bytes).records); }

class StationLogTest : public ::testing::Test {
protected:
    test::StationDir dir;
    SwitchableDisk disk;
    StationProfile profile = TomProfile();
    StationLog log{".", &disk, [] { return adif::Date{2026, 12, 21}; }};

    ContactRecord Keyed(const std::string& callsign) {
        return Contact(callsign, "21-XII-26", "14.205", "SSB", "1423", "59", profile.pleasePhrase);
    }
    // The label run of the batch's first `count` contacts, printed.
    void Print(int count) {
        log.BeginRun(count);
        log.Printed({});
    }
};

TEST_F(StationLogTest, PendingKeepsEarlierContactsAndPrintedTakesTheBatch) {
    // Left over from a run that never printed.
    dir.Write("PENDING.ADI", "<EOH>\r\n<CALL:5>Q0OLD <QSL_SENT:1>Q <EOR>\r\n");
    log.StartBatch();
    log.Confirmed(Keyed("Q1AAA"), profile);
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q0OLD", "Q1AAA"}));
    log.Confirmed(Keyed("Q2BBB"), profile);
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q0OLD", "Q1AAA", "Q2BBB"}));
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));

    Print(2);
    const adif::File printed = adif::Read(dir.Read("PRINTED.ADI"));
    EXPECT_TRUE(printed.problems.empty());
    ASSERT_EQ(printed.records.size(), 2u);
    for (const adif::Record& record : printed.records) {
        EXPECT_EQ(record.Get("QSL_SENT"), "Y");
        EXPECT_EQ(record.Get("QSLSDATE"), "20261221");
        EXPECT_EQ(record.Get("QSO_DATE"), "20261221");
        EXPECT_EQ(record.Get("APP_QSLPRINT_ID").size(), 32u);
        EXPECT_FALSE(record.Has("APP_QSLPRINT_JOB"));
    }
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q0OLD"}));

    // The next run is appended after the first.
    log.StartBatch();
    log.Confirmed(Keyed("Q3CCC"), profile);
    Print(1);
    EXPECT_EQ(Calls(dir.Read("PRINTED.ADI")), (std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"}));
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q0OLD"}));
}

// A full disk costs no contact and no label: what could not be written,
// contacts and the record of labels that printed, is written at the next
// save.
TEST_F(StationLogTest, AFullDiskLosesNothingAndTheNextWriteTriesAgain) {
    log.StartBatch();
    log.Confirmed(Keyed("Q1AAA"), profile);
    disk.full = true;
    try {
        log.Confirmed(Keyed("Q2BBB"), profile);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Disk full");
    }
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q1AAA"}));
    EXPECT_EQ(Calls(log.BeginRun(2)), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    try {
        log.Printed({});
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Labels printed, not yet recorded: Disk full");
    }
    EXPECT_FALSE(dir.Exists("PRINTED.ADI"));

    disk.full = false;
    log.StartBatch();
    log.Confirmed(Keyed("Q3CCC"), profile);
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q3CCC"}));
    EXPECT_EQ(Calls(dir.Read("PRINTED.ADI")), (std::vector<std::string>{"Q1AAA", "Q2BBB"}));
    Print(1);
    EXPECT_EQ(Calls(dir.Read("PRINTED.ADI")), (std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"}));
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), std::vector<std::string>{});
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A disk that stays full: each run prints, none waits for the lock that an
// earlier unrecorded run holds, and all is recorded once there is room.
TEST_F(StationLogTest, RunsOnAFullDiskFollowOneAnother) {
    log.StartBatch();
    log.Confirmed(Keyed("Q1AAA"), profile);
    disk.full = true;
    for (const char* call : {"Q2BBB", "Q3CCC"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(log.BeginRun(1).size(), 1u);
        EXPECT_THROW(log.Printed({}), Failure);
        log.StartBatch();
        EXPECT_THROW(log.Confirmed(Keyed(call), profile), Failure);
    }
    EXPECT_EQ(Calls(log.BeginRun(1)), std::vector<std::string>{"Q3CCC"});
    EXPECT_THROW(log.Printed({}), Failure);
    disk.full = false;
    log.StartBatch();
    log.Confirmed(Keyed("Q4DDD"), profile);
    EXPECT_EQ(Calls(dir.Read("PRINTED.ADI")), (std::vector<std::string>{"Q1AAA", "Q2BBB", "Q3CCC"}));
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), std::vector<std::string>{"Q4DDD"});
}

// Another program's half record at the end of PRINTED.ADI stays as it is
// and new records follow it whole; a PENDING.ADI that another program left
// a broken record in is kept in a rescue copy before it is written again.
TEST_F(StationLogTest, AForeignHalfRecordIsKeptAndABrokenPendingFileKeptAside) {
    const std::string printedBefore = "<EOH>\r\n<CALL:5>Q0OLD <EOR>\r\n<CALL:5>Q0HAL <QSO_DATE:8>2026";
    dir.Write("PRINTED.ADI", printedBefore);
    const std::string brokenPending = "<EOH>\r\n<CALL:5>Q0OLD <EOR>\r\n<CALL:9>Q0BAD <EOR>\r\n";
    dir.Write("PENDING.ADI", brokenPending);
    log.StartBatch();
    log.Confirmed(Keyed("Q1AAA"), profile);
    EXPECT_EQ(dir.Read("PENDING.ADI.broken"), brokenPending);
    EXPECT_EQ(Calls(dir.Read("PENDING.ADI")), (std::vector<std::string>{"Q0OLD", "Q1AAA"}));
    Print(1);
    const std::string after = dir.Read("PRINTED.ADI");
    EXPECT_EQ(after.substr(0, printedBefore.size()), printedBefore);
    const adif::File printed = adif::Read(after);
    EXPECT_TRUE(printed.problems.empty());
    EXPECT_EQ(Calls(after), (std::vector<std::string>{"Q0OLD", "Q0HAL", "Q1AAA"}));
}

// Each record a run adds to PRINTED.ADI says which way its card went, also
// when the printer's job that holds it is settled later; a run that did not
// print leaves its contacts in PENDING.ADI as they were.
TEST(StationLogRoute, PrintedRecordsCarryTheRouteOfTheirRun) {
    test::StationDir dir;
    const StationProfile profile = TomProfile();
    JobFate fate = JobFate::Undecided;
    StationLog log(
        ".", nullptr,
        [] {
            return adif::Date{2026, 12, 21};
        },
        [&fate](const std::string&) { return fate; });
    const auto keyed = [&](const std::string& callsign) {
        log.StartBatch();
        log.Confirmed(Contact(callsign, "21-XII-26", "14.205", "SSB", "1423", "59", profile.pleasePhrase), profile);
    };
    const auto routes = [&](const char* file) {
        std::vector<std::string> seen;
        for (const adif::Record& record : adif::Read(dir.Read(file)).records)
            seen.push_back(record.Get("CALL") + "=" + record.Get("QSL_SENT_VIA"));
        return seen;
    };

    keyed("Q1AAA");
    log.BeginRun(1, {}, "D");
    log.NotPrinted({});
    EXPECT_EQ(routes("PENDING.ADI"), std::vector<std::string>{"Q1AAA="});
    log.BeginRun(1, {}, "D");
    log.Printed({});
    EXPECT_EQ(routes("PRINTED.ADI"), std::vector<std::string>{"Q1AAA=D"});

    // A job the printer has whole but has not said it printed.
    keyed("Q2BBB");
    log.BeginRun(1, {}, "M");
    log.JobStarted("cups:labels:7");
    log.Printed("cups:labels:7");
    EXPECT_EQ(routes("PENDING.ADI"), std::vector<std::string>{"Q2BBB=M"});
    fate = JobFate::Printed;
    keyed("Q3CCC");
    EXPECT_EQ(routes("PRINTED.ADI"), (std::vector<std::string>{"Q1AAA=D", "Q2BBB=M"}));
    EXPECT_EQ(routes("PENDING.ADI"), std::vector<std::string>{"Q3CCC="});
}

}  // namespace
}  // namespace qsl
