// The built-in scenario: the Zelvar's full circuit
// (scenarios/zelvar-circuit.toml, compiled in).
#pragma once

namespace flight_host {

extern const char* const kDefaultScenario;

}  // namespace flight_host
