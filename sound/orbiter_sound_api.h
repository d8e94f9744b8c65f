// The sound library's exports, as the module calls them. The library is
// "OrbiterSound.dll", an optional add-on that the host may have loaded into
// its process; the module resolves these by name at run time and never
// links against it.
#pragma once

#include "orbiter/orbiter_api.h"

extern "C" {

// The vessel's sound ID (0..59), or a negative value when the library has
// none left.
typedef int (*GetVesselSoundID3Fn)(OBJHANDLE vessel);
// Loads a wave file as wave `wave` (1..60) of `sound_id`.
typedef int (*LoadVesselWaveOBSound3Fn)(int sound_id, int wave,
                                        const char* file, int type);
// Plays wave `wave` of `sound_id`.
typedef int (*PlayVesselWaveOBSound3Fn)(int sound_id, int wave, int loop,
                                        int volume, int extended);
// Sets option `option` (1..17) of `sound_id` to `value`.
typedef int (*SoundOption3Fn)(int sound_id, int option, int value);
// Replaces stock sound `which` of `sound_id` with a wave file.
typedef int (*ReplaceStockOBSound3Fn)(int sound_id, const char* file,
                                      int which);

// Resolved to judge that the library is complete, never called.
typedef int (*PlayVesselExclusiveWaveOBSound3Fn)(int sound_id, int wave,
                                                 int loop, int volume,
                                                 int extended);
typedef int (*StopVesselWave3Fn)(int sound_id, int wave);
typedef int (*IsPlayingVesselWave3Fn)(int sound_id, int wave);
typedef int (*IsPlayingRadioVesselWaveFn)(int sound_id);
typedef int (*SetFrequencyFn)(int sound_id, int wave, int frequency);
typedef int (*GetVersionOBSound3Fn)();
}

// The name the library is found under among the process's modules.
constexpr const char* kSoundLibraryName = "OrbiterSound.dll";
