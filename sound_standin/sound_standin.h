// The stand-in sound library: a silent "OrbiterSound.dll" for hosts on this
// platform. It exports the library's functions, hands out sound IDs and
// records every call it receives, which a host reads back through the
// functions below (resolve them with dlsym on the handle it loaded the
// library with).
//
// A host provides the library by loading it before it creates vessels:
//   dlopen("<build>/sound_standin/OrbiterSound.so", RTLD_NOW | RTLD_LOCAL)
// Its shared-object name is "OrbiterSound.dll", so a vessel module that
// looks for that name among the loaded modules finds it. Unloading it makes
// the vessels created afterwards silent.
#pragma once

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

// Forgets the recorded calls and the sound IDs handed out; the next vessel
// gets ID `first_sound_id`.
typedef void (*SoundStandInResetFn)(int first_sound_id);
void SoundStandInReset(int first_sound_id);

#ifdef __cplusplus
}
#endif
