// A flight flown live: in real time, paced by the clock, served to a browser
// page where a person flies it, and ending with the same outputs as a
// headless flight.
#pragma once

#include <string>

#include "flight_host/flight_run.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {

struct LiveOptions {
  std::string address = "127.0.0.1";  // --listen
  unsigned short port = 8420;         // --port; 0 takes any free port
  // A folder laid out as the host's, with Sound/Zelvar/*.wav: played in
  // place of the sounds compiled in. Empty for those.
  std::string sound_files;
};

// The scenario a live flight flies when none is given: the Zelvar at rest
// on the runway, engine off, canopy closed, waiting for its pilot.
extern const char kLiveScenario[];

// Serves the live page, prints its address and flies until the pilot ends
// the flight (the page's End flight, or SIGINT, SIGTERM or SIGHUP here;
// a second one ends the process at once, outputs unwritten), then writes
// the outputs. Throws live::BindError before anything flies when the
// address cannot be bound, and what Fly() throws.
FlightResult FlyLive(const Scenario& scenario, const FlightOptions& options,
                     const LiveOptions& live);

// For a signal handler: ends a live flight as End flight does.
void RequestLiveFlightEnd();

}  // namespace flight_host
