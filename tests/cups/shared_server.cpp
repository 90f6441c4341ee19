// SPDX-License-Identifier: GPL-3.0-or-later
// The one test cupsd of a test program, as a GoogleTest environment.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "cups/cups_server.h"

namespace qsl::test {

namespace {

std::unique_ptr<CupsServer> shared;

class SharedServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!CupsServer::CanRun()) return;
        shared = std::make_unique<CupsServer>();
        // libcups keeps the server it found first: name this one.
        cupsSetServer(shared->socket().c_str());
        ::unsetenv("PRINTER");
        ::unsetenv("LPDEST");
    }
    void TearDown() override { shared.reset(); }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);

}  // namespace

CupsServer* SharedCupsServer() { return shared.get(); }

}  // namespace qsl::test
