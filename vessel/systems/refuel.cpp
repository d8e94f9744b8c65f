#include "vessel/flight/tank.h"
#include "vessel/zelvar.h"

// Fills the tank to capacity, whatever it held, on the ground or in flight.
void Zelvar::CarryOutRefuel() {
  if (refuel_request == 1.0) {
    SetFuelMass(kTankCapacityKg);
    refuel_request = 0.0;
  }
}
