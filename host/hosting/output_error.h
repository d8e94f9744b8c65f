// An output file that cannot be written completely; the message names the
// file and the reason.
#pragma once

#include <stdexcept>

namespace hosting {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace hosting
