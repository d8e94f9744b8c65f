// Telemetry of one vessel as CSV: one row per sample, the sampled columns
// the host computed and the state of every animation the module set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight_host/outputs/columns.h"
#include "flight_host/outputs/number_text.h"
#include "flight_host/outputs/sample_clock.h"
#include "host/hosting/output_file.h"

namespace flight_host {

class TelemetryWriter {
 public:
  // The animation count fixes the columns: call after class capabilities.
  // Rows are taken at `rate_hz`.
  TelemetryWriter(const std::string& path, std::size_t animation_count,
                  double rate_hz);

  // Writes a row if one is due at `t_s`.
  void Sample(double t_s, const SampleSource& source);
  // The last state, unless its time was written already.
  void Finish(double t_s, const SampleSource& source);
  // A line of its own after the rows, "# " and `text`: how the flight ended,
  // where it did not simply stop. CSV readers and gnuplot take it as a
  // comment.
  void Note(const std::string& text);
  hosting::OutputFile& file() { return file_; }
  const std::string& path() const { return file_.path(); }

 private:
  void Write(double t_s, const SampleSource& source);
  // Appends field `index` holding `value`; a value equal to the field's last
  // is copied from its last text, which most fields are from row to row.
  char* Field(char* out, std::size_t index, double value, int decimals);

  hosting::OutputFile file_;
  std::size_t animations_;
  SampleClock clock_;
  double last_written_s_ = -1.0;
  std::vector<char> row_;  // one row's text, reused
  struct LastText {
    double value;
    char text[kMaxNumberText];
    std::uint8_t size = 0;  // 0: none yet
  };
  std::vector<LastText> last_;  // per field after t_s
};

}  // namespace flight_host
