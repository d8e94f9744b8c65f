/*
 * Binds at run time to the sound library the host may already have loaded, and guards four of its
 * functions. ConnectToOrbiterSoundDLL3 fills one table of export addresses shared by every vessel,
 * and each wrapper reads its entry on every call; before any bind every entry is null and the
 * wrappers return 0. A failed bind returns -1 and writes one log line.
 */
#include "sound/sound_binding.h"

#include <cstdint>

#include "platform/module/loaded_module.h"
#include "sound/orbiter_sound_api.h"
#include "sound/sound_log.h"

namespace {

// The library's exports in the order they are resolved.
enum Export : int {
  kLoadVesselWave,
  kPlayVesselWave,
  kPlayVesselExclusiveWave,
  kStopVesselWave,
  kIsPlayingVesselWave,
  kIsPlayingRadioVesselWave,
  kSoundOption,
  kSetFrequency,
  kGetVesselSoundID,
  kReplaceStock,
  kGetVersion,
  kExportCount
};

// Indexed by Export, so the names must stay in the enum's order; a mismatch would store one
// function's address under another's type.
constexpr const char* kExportNames[kExportCount] = {
    "LoadVesselWaveOBSound3",
    "PlayVesselWaveOBSound3",
    "PlayVesselExclusiveWaveOBSound3",
    "StopVesselWave3",
    "IsPlayingVesselWave3",
    "IsPlayingRadioVesselWave",
    "SoundOption3",
    "SetFrequency",
    "GetVesselSoundID3",
    "ReplaceStockOBSound3",
    "GetVersionOBSound3",
};

HINSTANCE sound_library = nullptr;
void* sound_functions[kExportCount] = {};

template <typename Fn>
Fn Function(Export which) {
  return reinterpret_cast<Fn>(sound_functions[which]);
}

// Every export except GetVesselSoundID3 and GetVersionOBSound3 must be present; the sound-ID
// function is checked afterwards so that its absence gets its own message.
bool HasAllRequiredExceptSoundId() {
  for (int e = kLoadVesselWave; e < kExportCount; ++e) {
    const bool optional = e == kGetVesselSoundID || e == kGetVersion;
    if (!optional && sound_functions[e] == nullptr) return false;
  }
  return true;
}

// The cast to unsigned makes negatives huge, so a single compare rejects them: -1 becomes
// 4294967295, which is above 59.
bool InRange(int value, std::uint32_t first, std::uint32_t last) {
  const auto v = static_cast<std::uint32_t>(value);
  return v >= first && v <= last;
}

bool ValidSoundId(int sound_id) { return InRange(sound_id, 0, 59); }
bool ValidWave(int wave) { return InRange(wave, 1, 60); }
bool ValidOption(int option) { return InRange(option, 1, 17); }

int Fail(const char* message) {
  SoundLog(message, "");
  return -1;
}

}  // namespace

int ConnectToOrbiterSoundDLL3(OBJHANDLE vessel) {
  if (vessel == nullptr) {
    return Fail(
        "ERR01= Vessel->ConnectToOrbiterSoundDLL3: A vessel passed a NULL "
        "handle to this function");
  }
  sound_library = platform::FindLoadedModule(kSoundLibraryName);
  if (sound_library == nullptr) {
    return Fail(
        "ERR01= Vessel->ConnectToOrbiterSoundDLL3: Unable to connect to "
        "OrbiterSound 3.5 - not installed or activated");
  }
  // Every entry is overwritten, so an export that a previous bind found but this library lacks
  // becomes null.
  for (int e = 0; e < kExportCount; ++e) {
    sound_functions[e] = platform::FindExport(sound_library, kExportNames[e]);
  }
  if (!HasAllRequiredExceptSoundId()) {
    return Fail(
        "ERR02= ConnectToOrbiterSoundDLL3: Unable to find routines missing "
        "OrbiterSound3.5 ?");
  }
  const auto get_sound_id = Function<GetVesselSoundID3Fn>(kGetVesselSoundID);
  if (get_sound_id == nullptr) {
    return Fail(
        "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?");
  }
  // The library's answer is returned as is, so a negative "none left" ID flows on and the later
  // wrappers refuse it.
  return get_sound_id(vessel);
}

int SoundReplaceStock(int sound_id, const char* file, int which) {
  const auto fn = Function<ReplaceStockOBSound3Fn>(kReplaceStock);
  // `which` is passed on unchecked; only the ID and the file pointer are validated.
  if (fn == nullptr || !ValidSoundId(sound_id) || file == nullptr) return 0;
  return fn(sound_id, file, which);
}

int SoundLoadWave(int sound_id, int wave, const char* file, int type) {
  const auto fn = Function<LoadVesselWaveOBSound3Fn>(kLoadVesselWave);
  if (fn == nullptr || !ValidSoundId(sound_id) || !ValidWave(wave)) return 0;
  return fn(sound_id, wave, file, type);
}

int SoundPlayWave(int sound_id, int wave, int loop, int volume, int extended) {
  const auto fn = Function<PlayVesselWaveOBSound3Fn>(kPlayVesselWave);
  if (fn == nullptr || !ValidSoundId(sound_id) || !ValidWave(wave)) return 0;
  return fn(sound_id, wave, loop, volume, extended);
}

int SoundSetOption(int sound_id, int option, int value) {
  const auto fn = Function<SoundOption3Fn>(kSoundOption);
  if (fn == nullptr || !ValidOption(option) || !ValidSoundId(sound_id)) {
    return 0;
  }
  return fn(sound_id, option, value);
}
