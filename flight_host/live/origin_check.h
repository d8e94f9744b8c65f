// Whose page may open a WebSocket to the live server: only the server's own.
#pragma once

#include <string_view>

namespace flight_host::live {

// True when `origin` (the request's Origin header) is "http://" + `host`
// (its Host header), and `host` names this server: an IP address or
// localhost, with `port`. A page of another site has another origin; a
// site's name rebound to this machine is no IP address and not localhost.
bool OriginAllowed(std::string_view origin, std::string_view host,
                   unsigned short port);

}  // namespace flight_host::live
