// SPDX-License-Identifier: MIT
// Runs the virtual PC-8801 client for a test: start it with options, get the device
// the PC side opens, connect a PeerLink to it, look at what the client saw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/peer_link.h"
#include "sim/virtual_client.h"

namespace rz::test {

// Options with the built-in sample disk in drive 1 and fast replies allowed.
sim::SimOptions SampleSimOptions();

// One running client; stops it on destruction. Usable inside table-driven loops.
class SimSession {
 public:
  explicit SimSession(sim::SimOptions options = SampleSimOptions());
  ~SimSession();
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  bool started() const { return started_; }
  std::string device() const { return client_->devicePath(); }
  sim::VirtualClient& client() { return *client_; }

  // Connects `link` to this client (port number 1 stands for the device).
  int Connect(PeerLink& link, int rate = 19200, bool fast = false) {
    return link.Connect(1, rate, fast, device());
  }

 private:
  std::unique_ptr<sim::VirtualClient> client_;
  bool started_ = false;
};

// A fixture with at most one client running at a time.
class SimFixture : public ::testing::Test {
 protected:
  // Starts a client with these options, replacing any running one; a failure to
  // start fails the test.
  void StartSim(sim::SimOptions options = SampleSimOptions());
  void StopSim() { session_.reset(); }
  std::string device() const { return session_ ? session_->device() : std::string(); }
  sim::VirtualClient& sim() { return session_->client(); }
  int ConnectLink(PeerLink& link, int rate = 19200, bool fast = false) {
    return session_->Connect(link, rate, fast);
  }
  void TearDown() override { session_.reset(); }

  std::unique_ptr<SimSession> session_;
};

}  // namespace rz::test
