// The replay page's template and its script (the page's own code bundled
// with three.js), compiled in by the build from replay/.
#pragma once

#include <optional>
#include <string_view>

namespace flight_host {

extern const char kReplayPage[];
extern const char kReplayScript[];

// The template around its two slots: a page is `before_data`, the flight's
// data (JSON), `before_script`, kReplayScript, then `after_script`.
struct PageTemplate {
  std::string_view before_data, before_script, after_script;
};
// Null when the compiled-in template has lost its slots.
std::optional<PageTemplate> ReplayPageTemplate();

}  // namespace flight_host
