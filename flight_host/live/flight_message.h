// The flight message the live page starts from: the replay page's flight
// data (title, vessels, focus vessel, world), and what only the live page
// needs beside it, so that the page keeps no copy of the host's facts.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "flight_host/scenario/runway.h"
#include "orbiter/orbiter_api.h"

namespace flight_host::live {

// `write_vessels` appends each vessel's object, comma separated, to the
// text it is given; each object gets the replay's definition fields, the
// camera, and "keys" (ModuleKeysJson).
std::string FlightMessage(
    const std::string& title, const World& world,
    const std::function<void(std::string&)>& write_vessels);

// A module's own keys as the scenario names what they do, for the key card
// and so that the page leaves them to the module:
// [{"code":34,"label":"G","what":"gear"}, ...].
std::string ModuleKeysJson(const std::map<DWORD, std::string>& key_names);

}  // namespace flight_host::live
