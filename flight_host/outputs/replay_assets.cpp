/*
 * Splits the compiled-in page at its data marker and its script marker into the three pieces
 * around them. Either marker missing, or the script marker coming first, gives null.
 */
#include "flight_host/outputs/replay_assets.h"

namespace flight_host {

std::optional<PageTemplate> ReplayPageTemplate() {
  const std::string_view page = kReplayPage;
  const std::string_view data_slot = "/*FLIGHT_DATA*/";
  const std::string_view script_slot = "/*REPLAY_SCRIPT*/";
  const std::size_t data_at = page.find(data_slot);
  const std::size_t script_at = page.find(script_slot);
  if (data_at == std::string_view::npos ||
      script_at == std::string_view::npos || script_at < data_at) {
    return std::nullopt;
  }
  const std::size_t data_end = data_at + data_slot.size();
  // The markers themselves are dropped. The text between them becomes before_script.
  return PageTemplate{page.substr(0, data_at),
                      page.substr(data_end, script_at - data_end),
                      page.substr(script_at + script_slot.size())};
}

}  // namespace flight_host
