// Which frames an output samples at a fixed rate. Sample n is due at n/rate
// seconds; a frame is sampled when it is the first at or past a sample time
// not yet taken. Counting samples rather than adding periods keeps every
// time exact over hours of frames, and a frame longer than the period (under
// time acceleration) takes one sample and lets the times it spanned go,
// rather than running behind.
#pragma once

#include <cmath>

namespace flight_host {

class SampleClock {
 public:
  explicit SampleClock(double rate_hz) : rate_hz_(rate_hz) {}

  // True when the frame at `t_s` is sampled; each time is sampled once.
  bool Due(double t_s) {
    // Frame times are sums of steps and may fall a rounding error short of
    // the sample time they stand for.
    const double index = std::floor(t_s * rate_hz_ + 1e-6);
    if (taken_ && index <= last_index_) return false;
    taken_ = true;
    last_index_ = index;
    return true;
  }

 private:
  double rate_hz_;
  bool taken_ = false;
  double last_index_ = 0.0;
};

}  // namespace flight_host
