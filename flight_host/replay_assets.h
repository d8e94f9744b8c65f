// The replay page's template and its script (the page's own code bundled
// with three.js), compiled in by the build from replay/.
#pragma once

namespace flight_host {

extern const char kReplayPage[];
extern const char kReplayScript[];

}  // namespace flight_host
