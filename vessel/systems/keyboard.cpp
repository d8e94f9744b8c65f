// The pilot's three commands. A key only records the request; the next step
// carries it out.
#include "sound/vessel_sounds.h"
#include "vessel/systems/motion.h"
#include "vessel/zelvar.h"

int Zelvar::clbkConsumeBufferedKey(DWORD key, bool down, char* /*kstate*/) {
  if (!down) return 0;
  switch (key) {
    case OAPI_KEY_0:
      canopy_status = DirectionFromPosition(canopy_pos);
      PlayCanopySound(sound_id);
      return 1;
    case OAPI_KEY_G:
      gear_status = DirectionFromPosition(gear_pos);
      PlayGearSound(sound_id);
      return 1;
    case OAPI_KEY_J:
      if (refuel_request == 0.0) refuel_request = 1.0;
      return 1;
    default:
      return 0;
  }
}
