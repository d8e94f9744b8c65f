/*
 * Writes one vessel's telemetry as CSV. The constructor fixes the columns (time, the sample
 * columns flagged for CSV, then one per animation) and writes the header. Sample writes a row
 * whenever the clock says one is due, and Finish writes the final state unless that time was
 * already written. Write builds each row in one reused buffer, and Field copies a field's previous
 * text when its value has not changed. Note adds comment lines.
 */
#include "flight_host/outputs/telemetry.h"

#include <cstring>

namespace flight_host {
namespace {

// Keeps SampleColumns order, so header names and row fields line up.
std::vector<const Column*> CsvColumns() {
  std::vector<const Column*> columns;
  for (const Column& c : SampleColumns()) {
    if (c.output & Column::kCsv) columns.push_back(&c);
  }
  return columns;
}

}  // namespace

// row_ has room for the time plus every sample column and animation, each at most kMaxNumberText
// characters plus its comma or newline; last_ holds one slot per field after the time.
TelemetryWriter::TelemetryWriter(const std::string& path,
                                 std::size_t animation_count, double rate_hz)
    : file_(path),
      animations_(animation_count),
      clock_(rate_hz),
      row_((1 + SampleColumns().size() + animation_count) *
           (kMaxNumberText + 1)),
      last_(SampleColumns().size() + animation_count) {
  std::string header = "t_s";
  for (const Column* c : CsvColumns()) header += std::string(",") + c->name;
  // The animation count is fixed here; in Write, extra module states are dropped and missing ones
  // are written as 0.
  for (std::size_t i = 0; i < animations_; ++i) {
    header += ",anim_" + std::to_string(i);
  }
  header += '\n';
  // Rows go out in large blocks: a long flight writes hundreds of megabytes.
  std::setvbuf(file_.stream(), nullptr, _IOFBF, 1 << 20);
  std::fputs(header.c_str(), file_.stream());
}

void TelemetryWriter::Sample(double t_s, const SampleSource& source) {
  if (clock_.Due(t_s)) Write(t_s, source);
}

void TelemetryWriter::Finish(double t_s, const SampleSource& source) {
  // last_written_s_ starts at -1, so a Finish with no rows before it always writes. With rows at
  // 0.0 and 0.1, Finish(0.1) writes nothing and Finish(0.13) writes a row.
  if (t_s > last_written_s_) Write(t_s, source);
}

void TelemetryWriter::Note(const std::string& text) {
  std::string line = "# ";
  // Line breaks become spaces; otherwise the text after one would be read as a data row.
  for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  std::fputs(line.c_str(), file_.stream());
}

void TelemetryWriter::Write(double t_s, const SampleSource& source) {
  // Built once and shared by every writer, since the column list does not change.
  static const std::vector<const Column*> kCsvColumns = CsvColumns();
  last_written_s_ = t_s;
  char* end = WriteNumber(row_.data(), t_s, kCsvTimeDecimals);
  std::size_t field = 0;
  for (const Column* c : kCsvColumns) {
    end = Field(end, field++, c->read(source), c->csv_decimals);
  }
  // A module may set any double; the text says what it set.
  const std::vector<double>& states = source.vessel.description.animations;
  for (std::size_t i = 0; i < animations_; ++i) {
    end = Field(end, field++, i < states.size() ? states[i] : 0.0,
                kCsvAnimationDecimals);
  }
  *end++ = '\n';
  std::fwrite(row_.data(), 1, static_cast<std::size_t>(end - row_.data()),
              file_.stream());
}

char* TelemetryWriter::Field(char* out, std::size_t index, double value,
                             int decimals) {
  *out++ = ',';
  LastText& last = last_[index];
  // Size 0 means no text yet. The negated comparison rewrites NaN every time, since NaN never
  // equals itself. 0.0 and -0.0 compare equal, so one reuses the other's text.
  if (last.size == 0 || !(last.value == value)) {
    last.value = value;
    last.size = static_cast<std::uint8_t>(
        WriteNumber(last.text, value, decimals) - last.text);
  }
  std::memcpy(out, last.text, last.size);
  return out + last.size;
}

}  // namespace flight_host
