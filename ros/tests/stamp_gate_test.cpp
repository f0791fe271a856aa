// Which detection messages the tracker node takes, from their stamps alone.

#include "stamp_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Verdict = StampGate::Verdict;

struct Message {
  double stamp;    // 0: none
  double arrival;  // used only without a stamp
  Verdict verdict;
  double time;  // the scan time taken; ignored for drops
};

TEST(StampGate, DropsSmallStepsBackRestartsOnLargeOnesAndUnstampedAmongStamped) {
  const std::vector<Message> stream = {
      {100.0, 5000.0, Verdict::kTake, 100.0},
      {100.1, 5000.1, Verdict::kTake, 100.1},
      {100.099, 5000.2, Verdict::kDropOld, 0.0},  // 1 ms early: merged streams
      {100.1, 5000.3, Verdict::kTake, 100.1},     // the same stamp again is in order
      {0.0, 5000.4, Verdict::kDropUnstamped, 0.0},
      {100.2, 5000.5, Verdict::kTake, 100.2},   // not a jump back from the arrival time
      {99.7, 5000.6, Verdict::kDropOld, 0.0},   // 0.5 s: still within the tolerance
      {90.0, 5000.7, Verdict::kRestart, 90.0},  // a bag played again from its start
      {90.1, 5000.8, Verdict::kTake, 90.1},
  };
  StampGate gate(0.5);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const Message& m = stream[i];
    double time = -1.0;
    EXPECT_EQ(gate.check(m.stamp, m.arrival, time), m.verdict) << "message " << i;
    if (m.verdict == Verdict::kTake || m.verdict == Verdict::kRestart) {
      EXPECT_EQ(time, m.time) << "message " << i;
    }
  }
}

TEST(StampGate, AStreamWithoutStampsRunsOnArrivalTimes) {
  StampGate gate(0.5);
  double time = 0.0;
  EXPECT_EQ(gate.check(0.0, 10.0, time), Verdict::kTake);
  EXPECT_EQ(time, 10.0);
  EXPECT_EQ(gate.check(0.0, 10.1, time), Verdict::kTake);
  EXPECT_EQ(time, 10.1);
  // A tolerance of 0 restarts on any step back.
  StampGate strict(0.0);
  EXPECT_EQ(strict.check(5.0, 0.0, time), Verdict::kTake);
  EXPECT_EQ(strict.check(4.999, 0.0, time), Verdict::kRestart);
}

}  // namespace
