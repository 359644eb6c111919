// SPDX-License-Identifier: MIT
// What the line shows when it fails: a silent other side, output held by XOFF, and
// the modem lines of a device that has none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "log/log_bridge.h"
#include "jobs/uploads.h"
#include "link/peer_link.h"
#include "link/sio.h"
#include "support/pty_pair.h"
#include "support/recording_receiver.h"
#include "support/sim_fixture.h"

namespace rz {
namespace {

class LineDiagnosisTest : public test::SimFixture {
 protected:
  void SetUp() override {
    ClearStop();
    ClearLineDiagnosis();
  }
  void TearDown() override {
    verboseOn = false;
    ClearLineDiagnosis();
    SimFixture::TearDown();
  }
  test::RecordingReceiver log_;
};

TEST_F(LineDiagnosisTest, SilentOtherSideIsNamed) {
  // One handshake against nobody takes its full time limits, so one run covers both
  // the note and the verbose log.
  {
    verboseOn = true;
    linktest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PeerLink link;
    EXPECT_NE(link.Connect(1, 19200, false, pty.slavePath()), 0);
    const std::string note = LastLineDiagnosis();
    EXPECT_NE(note.find("no byte received from the other side since the port was opened"), std::string::npos)
        << note;
    EXPECT_NE(note.find("modem lines not available"), std::string::npos) << note;
    // The verbose log has it once, however often the reads failed.
    EXPECT_EQ(log_.Count("line: "), 1) << log_.Transcript();
  }
}

TEST_F(LineDiagnosisTest, BytesFromTheOtherSideAreNotCalledSilence) {
  linktest::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), 0);
  ASSERT_TRUE(pty.Send({0x41, 0x42}));
  uint8_t buffer[3];
  port.SetReadTimeout(200);
  EXPECT_NE(port.Read(buffer, 3), 0);  // two bytes come, the third never
  EXPECT_EQ(port.bytesReceived(), 2);
  const std::string note = LastLineDiagnosis();
  EXPECT_EQ(note.find("no byte"), std::string::npos) << note;
  EXPECT_NE(note.find("2 bytes received since the port was opened"), std::string::npos) << note;
  // The line working again clears the note.
  ASSERT_TRUE(pty.Send({0x43}));
  EXPECT_EQ(port.Read(buffer, 1), 0);
  EXPECT_EQ(LastLineDiagnosis(), "");
}

TEST_F(LineDiagnosisTest, UploadHeldByXoffSaysOutputHeld) {
  char pattern[] = "/tmp/rz_xoff_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string file = dir + "/pelko2.bas";
  {
    std::ofstream out(file, std::ios::binary);
    // Long enough that the writes reach the line only after the XOFF has.
    const std::string line(199, 'A');
    for (int i = 0; i < 1000; ++i) out << line << '\n';
  }
  sim::SimOptions o = test::SampleSimOptions();
  o.uploadFile = dir + "/received.bin";
  o.xoffAfterBytes = 1;
  o.xoffMillis = 8000;
  StartSim(o);
  log_.SetFallbackAnswer(Answer::Ok);
  verboseOn = true;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const bool ok = UploadClient(1, 19200, device());
  ASSERT_EQ(chdir(cwd), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
  EXPECT_FALSE(ok);
  const std::string note = LastLineDiagnosis();
  EXPECT_NE(note.find("output held (XOFF or CTS)"), std::string::npos) << note;
  EXPECT_TRUE(log_.Contains("output held (XOFF or CTS)")) << log_.Transcript();
}

TEST(ModemLinesTest, DescriptionsOfTheLines) {
  struct Case {
    ModemLines lines;
    const char* text;
  };
  const Case cases[] = {
      {{false, false, false, false}, "modem lines not available (pseudo-terminal or an adapter without them)"},
      {{true, true, true, true}, "CTS on, DSR on, DCD on"},
      {{true, false, true, false}, "CTS off, DSR on, DCD off"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeModemLines(c.lines), c.text);
  linktest::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  sio port;
  ASSERT_EQ(port.Open(1, 19200, pty.slavePath()), 0);
  EXPECT_FALSE(port.modemLines().available);
}

}  // namespace
}  // namespace rz
