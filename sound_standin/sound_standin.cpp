// Every playing function answers with the number of the call (1 for the
// first recorded call), so a host can tell which call a result came from.
#include "sound_standin/sound_standin.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "sound/orbiter_sound_api.h"

#if defined(_WIN32)
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kCapacity = 4096;
constexpr int kSoundIds = 60;

struct Call {
  char text[320];
};

std::array<Call, kCapacity> calls;
int call_count = 0;

std::array<OBJHANDLE, kSoundIds> vessels_with_id{};
int first_id = 0;
int ids_given = 0;

template <typename... Args>
int Record(const char* format, Args... args) {
  const int number = ++call_count;
  if (number <= kCapacity) {
    char* text = calls[number - 1].text;
    if constexpr (sizeof...(Args) == 0) {
      std::snprintf(text, sizeof(Call::text), "%s", format);
    } else {
      std::snprintf(text, sizeof(Call::text), format, args...);
    }
  }
  return number;
}

// Appends the result to the text of the call just recorded.
int Answer(int number, int result) {
  if (number <= kCapacity) {
    char* text = calls[number - 1].text;
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof(Call::text) - used, " = %d", result);
  }
  return result;
}

const char* Text(const char* file) { return file != nullptr ? file : "(null)"; }

}  // namespace

STANDIN_EXPORT int SoundStandInCallCount(void) { return call_count; }

STANDIN_EXPORT int SoundStandInDescribeCall(int index, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (index < 0 || index >= call_count || index >= kCapacity) return 0;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s",
                calls[index].text);
  return 1;
}

STANDIN_EXPORT void SoundStandInReset(int first_sound_id) {
  call_count = 0;
  vessels_with_id.fill(nullptr);
  ids_given = 0;
  first_id = first_sound_id;
}

#ifndef STANDIN_OMIT_GetVesselSoundID3
// One ID per vessel handle; the same vessel asking again gets its own ID.
STANDIN_EXPORT int GetVesselSoundID3(OBJHANDLE vessel) {
  const int number =
      Record("GetVesselSoundID3(%p)", static_cast<void*>(vessel));
  for (int i = 0; i < ids_given; ++i) {
    if (vessels_with_id[i] == vessel) return Answer(number, first_id + i);
  }
  if (ids_given == kSoundIds) return Answer(number, -1);
  vessels_with_id[ids_given] = vessel;
  return Answer(number, first_id + ids_given++);
}
#endif

#ifndef STANDIN_OMIT_LoadVesselWaveOBSound3
STANDIN_EXPORT int LoadVesselWaveOBSound3(int sound_id, int wave,
                                          const char* file, int type) {
  const int number = Record("LoadVesselWaveOBSound3(%d, %d, \"%s\", %d)",
                            sound_id, wave, Text(file), type);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_PlayVesselWaveOBSound3
STANDIN_EXPORT int PlayVesselWaveOBSound3(int sound_id, int wave, int loop,
                                          int volume, int extended) {
  const int number = Record("PlayVesselWaveOBSound3(%d, %d, %d, %d, %d)",
                            sound_id, wave, loop, volume, extended);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_PlayVesselExclusiveWaveOBSound3
STANDIN_EXPORT int PlayVesselExclusiveWaveOBSound3(int sound_id, int wave,
                                                   int loop, int volume,
                                                   int extended) {
  const int number =
      Record("PlayVesselExclusiveWaveOBSound3(%d, %d, %d, %d, %d)", sound_id,
             wave, loop, volume, extended);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_StopVesselWave3
STANDIN_EXPORT int StopVesselWave3(int sound_id, int wave) {
  const int number = Record("StopVesselWave3(%d, %d)", sound_id, wave);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_IsPlayingVesselWave3
STANDIN_EXPORT int IsPlayingVesselWave3(int sound_id, int wave) {
  const int number = Record("IsPlayingVesselWave3(%d, %d)", sound_id, wave);
  return Answer(number, 0);
}
#endif

#ifndef STANDIN_OMIT_IsPlayingRadioVesselWave
STANDIN_EXPORT int IsPlayingRadioVesselWave(int sound_id) {
  const int number = Record("IsPlayingRadioVesselWave(%d)", sound_id);
  return Answer(number, 0);
}
#endif

#ifndef STANDIN_OMIT_SoundOption3
STANDIN_EXPORT int SoundOption3(int sound_id, int option, int value) {
  const int number =
      Record("SoundOption3(%d, %d, %d)", sound_id, option, value);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_SetFrequency
STANDIN_EXPORT int SetFrequency(int sound_id, int wave, int frequency) {
  const int number =
      Record("SetFrequency(%d, %d, %d)", sound_id, wave, frequency);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_ReplaceStockOBSound3
STANDIN_EXPORT int ReplaceStockOBSound3(int sound_id, const char* file,
                                        int which) {
  const int number = Record("ReplaceStockOBSound3(%d, \"%s\", %d)", sound_id,
                            Text(file), which);
  return Answer(number, number);
}
#endif

#ifndef STANDIN_OMIT_GetVersionOBSound3
STANDIN_EXPORT int GetVersionOBSound3() {
  const int number = Record("GetVersionOBSound3()");
  return Answer(number, 350);
}
#endif
