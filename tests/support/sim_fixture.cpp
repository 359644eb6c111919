// SPDX-License-Identifier: MIT
#include "support/sim_fixture.h"

namespace rz::test {

// Supplies the default simulator options and ties a client's running time to a session object,
// which starts it on construction and stops it on destruction.
sim::SimOptions SampleSimOptions() {
  sim::SimOptions o;
  o.drives[0].disk = sim::VirtualClient::SampleDisk();
  return o;
}

SimSession::SimSession(sim::SimOptions options)
    : client_(std::make_unique<sim::VirtualClient>(std::move(options))) {
  started_ = client_->Start();
}

SimSession::~SimSession() { client_->Stop(); }

void SimFixture::StartSim(sim::SimOptions options) {
  // Ends the old session first, so two clients never overlap.
  session_.reset();
  session_ = std::make_unique<SimSession>(std::move(options));
  ASSERT_TRUE(session_->started()) << "the virtual client did not start";
}

}  // namespace rz::test
