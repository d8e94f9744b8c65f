// The stand-in sound library: a silent "OrbiterSound.dll" for hosts on this
// platform. It exports the library's functions, hands out sound IDs and
// records every call it receives, which a host reads back through the
// functions below, as text or as data (sound_call.h). Resolve them with
// dlsym (GetProcAddress) on the handle the library was loaded with; every
// variant of the library has them.
//
// A host provides the library by loading it before it creates vessels:
//   dlopen("<build>/sound_standin/OrbiterSound.so", RTLD_NOW | RTLD_LOCAL)
// Its shared-object name is "OrbiterSound.dll", so a vessel module that
// looks for that name among the loaded modules finds it. Unloading it makes
// the vessels created afterwards silent.
#pragma once

#include "sound_standin/sound_call.h"

#ifdef __cplusplus
extern "C" {
#endif

// Number of calls recorded since the library was loaded or last reset.
// Calls beyond the record's capacity (4096) are counted but not kept.
typedef int (*SoundStandInCallCountFn)(void);
int SoundStandInCallCount(void);

// Writes call `index` (0 = first) as one line of text, for example
// "PlayVesselWaveOBSound3(0, 3, 0, 255, 0) = 7", into `buffer` (at most
// `size` bytes, always terminated). Returns 0, and writes "", for an index
// that was not kept.
typedef int (*SoundStandInDescribeCallFn)(int index, char* buffer, int size);
int SoundStandInDescribeCall(int index, char* buffer, int size);

// Fills `call` with call `index` (0 = first) and returns 1; for an index
// that was not kept, or a null `call`, returns 0 (and zeroes `call`).
typedef int (*SoundStandInGetCallFn)(int index, SoundStandInCall* call);
int SoundStandInGetCall(int index, SoundStandInCall* call);

// The file that replaces stock sound `stock_sound` (10: the engine) of
// `sound_id`, as last asked with ReplaceStockOBSound3, for a host that plays
// the stock sounds itself. Writes it into `buffer` (at most `size` bytes,
// always terminated) and returns 1; returns 0, and writes "", when none was
// asked or the name was null. The library remembers the files of up to 1024
// sound ID and stock sound or wave pairs; a pair past that is not kept.
typedef int (*SoundStandInReplacedStockSoundFn)(int sound_id, int stock_sound,
                                                char* buffer, int size);
int SoundStandInReplacedStockSound(int sound_id, int stock_sound, char* buffer,
                                   int size);

// Forgets the recorded calls, the files set up and the sound IDs handed
// out; the next vessel gets ID `first_sound_id`.
typedef void (*SoundStandInResetFn)(int first_sound_id);
void SoundStandInReset(int first_sound_id);

#ifdef __cplusplus
}
#endif
