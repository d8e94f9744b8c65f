// A flight that cannot go on; the message says what and where.
#pragma once

#include <stdexcept>

namespace flight_host {

class FlightError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace flight_host
