// What the browser is told to allow of the server's responses: no site may
// frame them, and the live page runs only its own scripts and talks only to
// the server that served it.
#pragma once

#include <string>
#include <string_view>

namespace flight_host::live {

// The Content-Security-Policy of the page `html`: its inline scripts named
// by their hashes, its styles inline, its sounds, images and socket from
// its own server, no frame around it.
std::string PagePolicy(std::string_view html);

// The policy of every other response: nothing runs, nothing frames it.
extern const char kNoContentPolicy[];

}  // namespace flight_host::live
