#include "flight_host/live/content_policy.h"

#include "flight_host/live/sha256.h"

namespace flight_host::live {

const char kNoContentPolicy[] = "default-src 'none'; frame-ancestors 'none'";

std::string PagePolicy(std::string_view html) {
  // Only "<script>" without attributes runs here: the page's data is a
  // script element of a type no browser runs.
  constexpr std::string_view kOpen = "<script>", kClose = "</script>";
  std::string scripts;
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos;
       at = html.find(kOpen, at)) {
    at += kOpen.size();
    const std::size_t end = html.find(kClose, at);
    if (end == std::string_view::npos) break;
    scripts += " 'sha256-" + Sha256Base64(html.substr(at, end - at)) + "'";
    at = end + kClose.size();
  }
  return "default-src 'none'; script-src" +
         (scripts.empty() ? std::string(" 'none'") : scripts) +
         "; style-src 'unsafe-inline'; img-src 'self' data: blob:; "
         "media-src 'self' blob:; connect-src 'self'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

}  // namespace flight_host::live
