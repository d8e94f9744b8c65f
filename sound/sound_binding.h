// Run-time binding to the optional sound library, and guarded calls into it.
//
// The binding is shared by all vessels of the module. Every wrapper refuses
// a call - returns 0 without calling or logging - when the library function
// is missing or an argument is outside the library's range (sound ID 0..59,
// wave 1..60, option 1..17, compared as unsigned so that the "no sound" ID
// -1 never reaches the library); otherwise it passes its arguments on in
// order and returns the library's result unchanged.
#pragma once

#include "orbiter/orbiter_api.h"

// Binds to the library if the host has loaded it, and returns `vessel`'s
// sound ID from it, or -1 (and one line in the sound log) on any failure.
// A failure keeps the functions an earlier binding resolved.
int ConnectToOrbiterSoundDLL3(OBJHANDLE vessel);

int SoundReplaceStock(int sound_id, const char* file, int which);
int SoundLoadWave(int sound_id, int wave, const char* file, int type);
int SoundPlayWave(int sound_id, int wave, int loop, int volume, int extended);
int SoundSetOption(int sound_id, int option, int value);
