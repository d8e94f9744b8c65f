/* The stand-in's headers compile as C, so that a host written in C can read
 * the calls. Checked with the C compiler, never run. */
#include "sound_standin/sound_standin.h"

int main(void) {
  SoundStandInCall call = {0};
  SoundStandInGetCallFn get_call = SoundStandInGetCall;
  return get_call(0, &call) + call.function;
}
