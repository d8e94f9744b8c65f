// When the ground wrecks a vessel, judged from what the host sees at each
// step: how fast the vessel comes down as a point first touches, which
// points touch at what speed, and which way up it lies.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// A light aircraft's gear is built to take a 3 m/s (10 ft/s) descent at its
// limit and about 3.7 m/s in its reserve-energy drop; past 4 m/s it gives
// way. A firm landing sinks 1 to 2 m/s.
constexpr double kCrashSinkRate = 4.0;  // m/s
// Up to a fast taxi (about 20 knots) an airframe on the ground scrapes, as a
// canard parked on its nose is nudged along; faster, it is torn up.
constexpr double kScrapeSpeed = 10.0;  // m/s

// Which contact slots touched the ground, by slot.
using Touching = std::array<bool, kContactSlots>;
Touching TouchingNow(const BodyState& body);

// After a step's move, the grips brought up to date: a crash if a point
// that was off the ground (`before`) has touched while the vessel comes down
// faster than kCrashSinkRate, if a point other than a wheel touches while
// it moves faster than kScrapeSpeed, or if it touches upside down.
std::optional<Crash> JudgeGroundContact(const SimulatedVessel& vessel,
                                        const Touching& before);

// The cause as the summary and the page say it.
std::string CauseText(Crash::Cause cause);

}  // namespace flight_host
