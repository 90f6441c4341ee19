// SPDX-License-Identifier: GPL-3.0-or-later
// The routes of qsladif's cards: the records taken by the route they ask
// for (QSL_SENT_VIA), the electronic ones left out of a paper run by
// default, and the route a run sends by written into PRINTED.ADI.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "adif/adif.h"
#include "tool_station.h"

namespace qsl::qsladif {
namespace {

// A record a QSL_SENT_VIA, its call telling which: QV0 has none.
const std::vector<std::pair<const char*, const char*>> kRoutes = {
    {"QV0X", nullptr}, {"QV1B", "B"}, {"QV2D", "D"}, {"QV3E", "E"}, {"QV4M", "M"}, {"QV5E", "e"}, {"QV6D", "d"}};

std::string RouteLog() {
    std::string log;
    for (const auto& [call, route] : kRoutes) {
        log += "<CALL:4>" + std::string(call) + " <QSO_DATE:8>20261220 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>SSB ";
        if (route != nullptr) log += "<QSL_SENT_VIA:1>" + std::string(route) + " ";
        log += "<EOR>\n";
    }
    return log;
}

class RouteRun : public test::ToolStation {
protected:
    RouteRun() { dir_.Write("log.adi", RouteLog()); }
    // CALL and QSL_SENT_VIA of each record of PRINTED.ADI.
    std::vector<std::string> PrintedRoutes() const {
        std::vector<std::string> printed;
        for (const adif::Record& record : adif::Read(dir_.Read("PRINTED.ADI")).records)
            printed.push_back(record.Get("CALL") + "=" + record.Get("QSL_SENT_VIA"));
        return printed;
    }
};

TEST_F(RouteRun, RecordsAreTakenByTheirRouteAndElectronicOnesLeftOutByDefault) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> calls;
        std::string err;
    };
    const std::string electronic =
        "qsladif: 2 contacts with QSL_SENT_VIA E (electronic) left out (--route E takes them)\n";
    for (const Case& c : {
             Case{{}, {"QV0X", "QV1B", "QV2D", "QV4M", "QV6D"}, electronic},
             Case{{"--route", "D"}, {"QV2D", "QV6D"}, ""},
             Case{{"--route", "b,NONE"}, {"QV0X", "QV1B"}, ""},
             Case{{"--route", "E"}, {"QV3E", "QV5E"}, ""},
             Case{{"--route=M,E"}, {"QV3E", "QV4M", "QV5E"}, ""},
         }) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--list", "log.adi"});
        ASSERT_EQ(Run(args), 0) << err_.str();
        EXPECT_EQ(ListedFromCall(4), c.calls) << args.front();
        EXPECT_EQ(err_.str(), c.err) << args.front();
    }
    // A paper run leaves them out alike.
    ASSERT_EQ(Run({"-o", "labels.prn", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(err_.str(), electronic + "qsladif: 5 labels written\n");

    for (const auto& [option, said] : std::vector<std::pair<std::string, std::string>>{
             {"--route=X", "--route: not a QSL_SENT_VIA value: \"X\" (B, D, E, M or none)"},
             {"--route-sent=E", "--route-sent: B (bureau), D (direct) or M (manager), not E"},
             {"--route-sent=", "--route-sent: B (bureau), D (direct) or M (manager), not "}}) {
        EXPECT_EQ(Run({option, "log.adi"}), 2);
        EXPECT_EQ(err_.str(), "qsladif: " + said + "\n");
    }
}

TEST_F(RouteRun, EveryRecordARunAddsToPrintedSaysTheRouteItWentBy) {
    // Bureau when nothing says otherwise.
    ASSERT_EQ(Run({"--route", "B", "-o", "labels.prn", "--mark", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(PrintedRoutes(), std::vector<std::string>{"QV1B=B"});
    // The settings' route.
    dir_.Write("qslprint.conf", "route = d   # the cards go direct\n");
    ASSERT_EQ(Run({"--route", "D", "-o", "labels.prn", "--mark", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(PrintedRoutes(), (std::vector<std::string>{"QV1B=B", "QV2D=D", "QV6D=D"}));
    // The command line's, over the settings'.
    ASSERT_EQ(Run({"--route", "none", "--route-sent", "m", "-o", "labels.prn", "--mark", "log.adi"}), 0) << err_.str();
    EXPECT_EQ(PrintedRoutes(), (std::vector<std::string>{"QV1B=B", "QV2D=D", "QV6D=D", "QV0X=M"}));

    // A route the settings cannot take stops the run, naming its line.
    dir_.Write("qslprint.conf", "# the cards\nroute = E\n");
    EXPECT_EQ(Run({"--route", "M", "-o", "labels.prn", "--mark", "log.adi"}), 1);
    EXPECT_EQ(err_.str(), "qsladif: " + dir_.File("qslprint.conf") + ":2: bad route \"E\" (B, D or M)\n");
    EXPECT_EQ(PrintedRoutes().size(), 4u);
}

}  // namespace
}  // namespace qsl::qsladif
