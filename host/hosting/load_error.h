// A library a host program cannot load or use; the message names the file
// and what is wrong with it.
#pragma once

#include <stdexcept>

namespace hosting {

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace hosting
