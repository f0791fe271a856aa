#pragma once
// Which detection messages the tracker takes, from their stamps. Merged or reordered
// streams deliver a message a little older than the one before: it is dropped, since
// restarting the tracker for it would lose every track. Only a larger jump back (a bag
// played in a loop, a restarted simulation) restarts the tracker. A stream without stamps
// runs on the time of arrival; a message without a stamp among stamped ones is dropped, so
// that its arrival time cannot make the next stamped message look like a jump back.

class StampGate {
 public:
  enum class Verdict {
    kTake,           // in order
    kDropOld,        // older than the last taken by at most the tolerance
    kDropUnstamped,  // no stamp, in a stream that has them
    kRestart,        // older by more than the tolerance: take it on a fresh tracker
  };

  explicit StampGate(double tolerance) : tolerance_(tolerance) {}

  // `stamp` 0 stands for a message without a stamp, which is timed by `arrival`. Sets
  // `time` to the scan time for kTake and kRestart.
  Verdict check(double stamp, double arrival, double& time) {
    const bool stamped = stamp != 0.0;
    if (!stamped && stamped_stream_) return Verdict::kDropUnstamped;
    stamped_stream_ = stamped_stream_ || stamped;
    const double t = stamped ? stamp : arrival;
    if (have_last_) {
      const double back = last_ - t;
      if (back > 0.0 && back <= tolerance_) return Verdict::kDropOld;
      if (back > tolerance_) {
        last_ = t;
        time = t;
        return Verdict::kRestart;
      }
    }
    have_last_ = true;
    last_ = t;
    time = t;
    return Verdict::kTake;
  }

  double last() const { return last_; }

 private:
  double tolerance_;
  bool have_last_ = false;
  bool stamped_stream_ = false;
  double last_ = 0.0;
};
