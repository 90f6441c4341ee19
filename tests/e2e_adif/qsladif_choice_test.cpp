// Which labels qsladif prints, as the real binary in a station directory:
// the records it takes by QSL_SENT, a file named twice, the station of the
// record's own day, and a date format that would command the printer.

#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_adif/adif_station.h"

namespace qsl::e2e {
namespace {

using QsladifChoiceTest = AdifStation;

// The card printed again is the card that was sent: the record's own rig,
// antenna, name and call. A record without them gets today's profile.
TEST_F(QsladifChoiceTest, ALabelShowsTheStationOfTheRecordsOwnDay) {
    dir.Write("INFO.DTA", kTomProfileLine);
    dir.Write("PRINTED.ADI",
              "<CALL:6>DL1ABC <QSO_DATE:8>20251103 <TIME_ON:4>0930 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-07 "
              "<MY_RIG:11>IC-705 10 W <MY_ANTENNA:9>EFHW 40 m <QSL_SENT:1>Y <EOR>\n"
              "<CALL:6>DL1ABC <QSO_DATE:8>20260105 <TIME_ON:4>1015 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-03 "
              "<MY_NAME:6>Thomas <STATION_CALLSIGN:7>Q9ABC/P <MY_RIG:0> <QSL_SENT:1>Y <EOR>\n"
              "<CALL:6>DL1ABC <QSO_DATE:8>20260712 <TIME_ON:4>1800 <FREQ:5>7.074 <MODE:3>FT8 <RST_SENT:3>-11 "
              "<QSL_SENT:1>Y <EOR>\n");
    const CommandResult run = Qsladif("PRINTED.ADI --all --call DL1ABC -o -");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string today = LabelBytes({"DL1ABC", "12-JUL-2026", "7.074", "FT8", "1800", "-11", kDefaultPhrases[0]});
    std::string ofThatDay = LabelBytes({"DL1ABC", "03-NOV-2025", "7.074", "FT8", "0930", "-07", kDefaultPhrases[0]});
    ofThatDay.replace(ofThatDay.find("100 W transceiver 3-element beam"), 32, "IC-705 10 W EFHW 40 m");
    std::string portable = LabelBytes({"DL1ABC", "05-JAN-2026", "7.074", "FT8", "1015", "-03", kDefaultPhrases[0]});
    portable.replace(portable.find("Tom, Q9ABC"), 10, "Thomas, Q9ABC/P");
    EXPECT_EQ(run.out, std::string(kPrinterSetUp) + ofThatDay + portable + today);
}

}  // namespace
}  // namespace qsl::e2e
