// SPDX-License-Identifier: GPL-3.0-or-later
// The one test MariaDB server of a test program, as a GoogleTest
// environment: started once, so that its start is paid once.

#include <gtest/gtest.h>

#include <memory>

#include "loggers/mariadb_server.h"

namespace qsl::test {

namespace {

std::unique_ptr<MariadbServer> shared;

class SharedServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (MariadbServer::CanRun()) shared = std::make_unique<MariadbServer>();
    }
    void TearDown() override { shared.reset(); }
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);

}  // namespace

MariadbServer* SharedMariadbServer() { return shared.get(); }

}  // namespace qsl::test
