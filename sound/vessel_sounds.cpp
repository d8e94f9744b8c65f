// The Zelvar's own sounds: an engine sound in place of the library's stock
// one, and waves for the gear, the canopy and the engine start. Without the
// library every call is refused and the vessel is silent.
#include "sound/vessel_sounds.h"

#include "sound/sound_binding.h"
#include "vessel/zelvar.h"

namespace {

enum Wave : int { kGearWave = 1, kCanopyWave = 2, kStartWave = 3 };

constexpr int kStockEngineSound = 10;
constexpr int kWaveType = 4;
constexpr int kOptionsCleared[] = {6, 1, 13, 14, 16, 17};

void PlayCue(int sound_id, Wave wave) {
  SoundPlayWave(sound_id, wave, 0, 255, 0);
}

}  // namespace

void PlayGearSound(int sound_id) { PlayCue(sound_id, kGearWave); }
void PlayCanopySound(int sound_id) { PlayCue(sound_id, kCanopyWave); }
void PlayStartSound(int sound_id) { PlayCue(sound_id, kStartWave); }

void Zelvar::clbkPostCreation() {
  sound_id = ConnectToOrbiterSoundDLL3(GetHandle());
  SoundReplaceStock(sound_id, "Sound\\Zelvar\\Zelvar-Eng.wav",
                    kStockEngineSound);
  SoundLoadWave(sound_id, kGearWave, "Sound\\Zelvar\\Zelvar-Gear.wav",
                kWaveType);
  SoundLoadWave(sound_id, kCanopyWave, "Sound\\Zelvar\\Zelvar-Canopy.wav",
                kWaveType);
  SoundLoadWave(sound_id, kStartWave, "Sound\\Zelvar\\Zelvar-Start.wav",
                kWaveType);
  for (int option : kOptionsCleared) SoundSetOption(sound_id, option, 0);
}
