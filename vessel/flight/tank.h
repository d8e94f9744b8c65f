#pragma once

// The propellant tank's capacity; a refuel fills it to this.
constexpr double kTankCapacityKg = 10000.0;
