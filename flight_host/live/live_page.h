// What the live server serves, compiled into the program: the page and the
// vessel sounds.
#pragma once

#include <map>
#include <string>

namespace flight_host::live {

// The live page: the replay page's template and script, its data saying
// that the flight comes live from the server that serves the page.
std::string LivePage(const std::string& title);

// The WAVs in sounds/Zelvar when the program was built: file name -> bytes.
std::map<std::string, std::string> EmbeddedSounds();

}  // namespace flight_host::live
