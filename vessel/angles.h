#pragma once

// The module's value of pi, and the degrees-to-radians factor built on it.
// Every angle of the aircraft is written in degrees and converted with RAD.
constexpr double PI = 3.14159265358979;
constexpr double RAD = PI / 180.0;
