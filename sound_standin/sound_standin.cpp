// Every call is kept as data (sound_call.h); its text is made from that
// data when a host asks. Every playing function answers with the number of
// the call (1 for the first recorded call), so a host can tell which call a
// result came from. Nothing here allocates: a host may count the
// allocations its modules make while they play sounds.
#include "sound_standin/sound_standin.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "sound/orbiter_sound_api.h"

#if defined(_WIN32)
// Exports keep unmangled C names, so a lookup by plain name finds them.
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Calls past 4096 are still counted and answered, but only the first 4096 stay readable.
constexpr int kCapacity = 4096;
// Sound IDs handed out, one per distinct vessel handle; with first_id 0 they cover the 0..59 range
// the module accepts.
constexpr int kSoundIds = 60;
// Load and stock-replacement slots remembered across all IDs; beyond 1024 no new slot is made, so
// later plays of such waves name no file.
constexpr int kAssignments = 1024;

std::array<SoundStandInCall, kCapacity> calls;
// Overwritten by every call past capacity, so the reference Begin returns is always writable
// without the record growing.
SoundStandInCall beyond_capacity;  // the call being made past the record
int call_count = 0;

// Index i holds the vessel given ID first_id + i; only the first ids_given entries are meaningful.
std::array<OBJHANDLE, kSoundIds> vessels_with_id{};
// Set by SoundStandInReset; with 100, for example, the first three vessels get 100, 101 and 102.
int first_id = 0;
int ids_given = 0;

// The file set up for one wave or one stock sound of a sound ID.
enum class Slot { kWave, kStockSound };
// The last file named for one wave or stock sound of one ID, copied from a call so that a later
// play can report it.
struct Assignment {
  int sound_id;
  Slot slot;
  int number;  // the wave or the stock sound's code
  char file[SOUND_STANDIN_FILE_SIZE];
  int has_file;
  int file_length;
};
std::array<Assignment, kAssignments> assignments;
int assignments_used = 0;

const char* FunctionName(SoundStandInFunction function) {
  switch (function) {
    case SOUND_STANDIN_GET_VESSEL_SOUND_ID:
      return "GetVesselSoundID3";
    case SOUND_STANDIN_LOAD_WAVE:
      return "LoadVesselWaveOBSound3";
    case SOUND_STANDIN_PLAY_WAVE:
      return "PlayVesselWaveOBSound3";
    case SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE:
      return "PlayVesselExclusiveWaveOBSound3";
    case SOUND_STANDIN_STOP_WAVE:
      return "StopVesselWave3";
    case SOUND_STANDIN_IS_PLAYING_WAVE:
      return "IsPlayingVesselWave3";
    case SOUND_STANDIN_IS_PLAYING_RADIO:
      return "IsPlayingRadioVesselWave";
    case SOUND_STANDIN_SOUND_OPTION:
      return "SoundOption3";
    case SOUND_STANDIN_SET_FREQUENCY:
      return "SetFrequency";
    case SOUND_STANDIN_REPLACE_STOCK_SOUND:
      return "ReplaceStockOBSound3";
    case SOUND_STANDIN_GET_VERSION:
      return "GetVersionOBSound3";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// A new call to `function` about `sound_id`, every other field empty.
SoundStandInCall& Begin(SoundStandInFunction function, int sound_id) {
  // Pre-increment makes numbers start at 1, and number - 1 is the array slot: call 1 goes to
  // calls[0], call 4097 to beyond_capacity.
  const int number = ++call_count;
  SoundStandInCall& call =
      number <= kCapacity ? calls[number - 1] : beyond_capacity;
  // Zeroing first is what gives every unused field its documented 0, empty string or null.
  call = SoundStandInCall{};
  call.number = number;
  call.function = function;
  std::snprintf(call.function_name, sizeof call.function_name, "%s",
                FunctionName(function));
  call.sound_id = sound_id;
  return call;
}

// Stores and returns the same value, so the recorded result always equals what the module
// receives.
int Answer(SoundStandInCall& call, int result) {
  call.result = result;
  return result;
}

// Copies a file name (possibly null) into the call.
void SetFile(SoundStandInCall& to, const char* file) {
  to.has_file = file != nullptr;
  // The length is taken before the cut: a 300-byte name stores 259 bytes plus the terminator, with
  // file_length 300.
  to.file_length = file != nullptr ? static_cast<int>(std::strlen(file)) : 0;
  std::snprintf(to.file, sizeof to.file, "%s", file != nullptr ? file : "");
}

// The assignment for `slot` `number` of `sound_id`, or null; with `make`,
// a new one if there is room.
Assignment* FindAssignment(int sound_id, Slot slot, int number, bool make) {
  // Linear search over the used slots; a repeat load of the same wave finds the earlier entry, and
  // Assign overwrites it.
  for (int i = 0; i < assignments_used; ++i) {
    Assignment& a = assignments[static_cast<std::size_t>(i)];
    if (a.sound_id == sound_id && a.slot == slot && a.number == number) {
      return &a;
    }
  }
  if (!make || assignments_used == kAssignments) return nullptr;
  Assignment& a = assignments[static_cast<std::size_t>(assignments_used++)];
  a = Assignment{};
  a.sound_id = sound_id;
  a.slot = slot;
  a.number = number;
  return &a;
}

// Remembers the file of a load or a stock sound replacement.
void Assign(const SoundStandInCall& call, Slot slot, int number) {
  if (Assignment* a = FindAssignment(call.sound_id, slot, number, true)) {
    // Copying the whole buffer carries the terminator and the name exactly as the call recorded
    // it.
    std::memcpy(a->file, call.file, sizeof a->file);
    a->has_file = call.has_file;
    a->file_length = call.file_length;
  }
}

// A play call names the file it would sound.
void FileOfWave(SoundStandInCall& call) {
  const Assignment* a =
      FindAssignment(call.sound_id, Slot::kWave, call.wave, false);
  // A play of a wave that was never loaded keeps the empty file and the has_file 0 set by Begin.
  if (a == nullptr) return;
  std::memcpy(call.file, a->file, sizeof call.file);
  call.has_file = a->has_file;
  call.file_length = a->file_length;
}

int Play(SoundStandInFunction function, int sound_id, int wave, int loop,
         int volume, int extended) {
  SoundStandInCall& call = Begin(function, sound_id);
  call.wave = wave;
  call.loop = loop;
  call.volume = volume;
  call.extended = extended;
  // The file is looked up after the arguments are stored, because the lookup keys on call.wave.
  FileOfWave(call);
  // Answering with the call number lets a host match a result to its entry in the record.
  return Answer(call, call.number);
}

const char* Quoted(const SoundStandInCall& call) {
  // Prints (null) inside the quotes when no name was passed, which tells it apart from an empty
  // name.
  return call.has_file ? call.file : "(null)";
}

// The call as one line of text, the library function's arguments in order.
void Describe(const SoundStandInCall& c, char* buffer, std::size_t size) {
  int used = 0;
  switch (static_cast<SoundStandInFunction>(c.function)) {
    case SOUND_STANDIN_GET_VESSEL_SOUND_ID:
      used = std::snprintf(buffer, size, "%s(%p)", c.function_name, c.vessel);
      break;
    case SOUND_STANDIN_LOAD_WAVE:
      used =
          std::snprintf(buffer, size, "%s(%d, %d, \"%s\", %d)", c.function_name,
                        c.sound_id, c.wave, Quoted(c), c.type);
      break;
    case SOUND_STANDIN_PLAY_WAVE:
    case SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE:
      used =
          std::snprintf(buffer, size, "%s(%d, %d, %d, %d, %d)", c.function_name,
                        c.sound_id, c.wave, c.loop, c.volume, c.extended);
      break;
    case SOUND_STANDIN_STOP_WAVE:
    case SOUND_STANDIN_IS_PLAYING_WAVE:
      used = std::snprintf(buffer, size, "%s(%d, %d)", c.function_name,
                           c.sound_id, c.wave);
      break;
    case SOUND_STANDIN_IS_PLAYING_RADIO:
      used = std::snprintf(buffer, size, "%s(%d)", c.function_name, c.sound_id);
      break;
    case SOUND_STANDIN_SOUND_OPTION:
      used = std::snprintf(buffer, size, "%s(%d, %d, %d)", c.function_name,
                           c.sound_id, c.option, c.value);
      break;
    case SOUND_STANDIN_SET_FREQUENCY:
      used = std::snprintf(buffer, size, "%s(%d, %d, %d)", c.function_name,
                           c.sound_id, c.wave, c.frequency);
      break;
    case SOUND_STANDIN_REPLACE_STOCK_SOUND:
      used = std::snprintf(buffer, size, "%s(%d, \"%s\", %d)", c.function_name,
                           c.sound_id, Quoted(c), c.stock_sound);
      break;
    case SOUND_STANDIN_GET_VERSION:
      used = std::snprintf(buffer, size, "%s()", c.function_name);
      break;
  }
  // snprintf returns the untruncated length; the result is appended only when the call text fit,
  // so a short buffer holds a cut call without " = result".
  if (used >= 0 && static_cast<std::size_t>(used) < size) {
    std::snprintf(buffer + used, size - static_cast<std::size_t>(used), " = %d",
                  c.result);
  }
}

const SoundStandInCall* Kept(int index) {
  // Indices are 0-based and must be below both the count and the capacity; call number n is at
  // index n - 1.
  if (index < 0 || index >= call_count || index >= kCapacity) return nullptr;
  return &calls[static_cast<std::size_t>(index)];
}

}  // namespace

STANDIN_EXPORT int SoundStandInCallCount(void) { return call_count; }

STANDIN_EXPORT int SoundStandInDescribeCall(int index, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Emptying the buffer first means a rejected index leaves an empty string, not old text.
  buffer[0] = '\0';
  const SoundStandInCall* call = Kept(index);
  if (call == nullptr) return 0;
  Describe(*call, buffer, static_cast<std::size_t>(size));
  return 1;
}

STANDIN_EXPORT int SoundStandInGetCall(int index, SoundStandInCall* call) {
  if (call == nullptr) return 0;
  const SoundStandInCall* kept = Kept(index);
  *call = kept != nullptr ? *kept : SoundStandInCall{};
  return kept != nullptr;
}

STANDIN_EXPORT int SoundStandInReplacedStockSound(int sound_id, int stock_sound,
                                                  char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  const Assignment* a =
      FindAssignment(sound_id, Slot::kStockSound, stock_sound, false);
  // A replacement whose file name was null counts as none.
  if (a == nullptr || !a->has_file) return 0;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", a->file);
  return 1;
}

STANDIN_EXPORT void SoundStandInReset(int first_sound_id) {
  // Calls restart at number 1 and the old records become unreadable; the tables are not wiped,
  // only their used counts are reset.
  call_count = 0;
  vessels_with_id.fill(nullptr);
  ids_given = 0;
  first_id = first_sound_id;
  assignments_used = 0;
}

#ifndef STANDIN_OMIT_GetVesselSoundID3
// One ID per vessel handle; the same vessel asking again gets its own ID.
STANDIN_EXPORT int GetVesselSoundID3(OBJHANDLE vessel) {
  int given = 0;
  while (given < ids_given && vessels_with_id[given] != vessel) ++given;
  int id = -1;
  if (given < ids_given) {
    id = first_id + given;
  } else if (ids_given < kSoundIds) {
    vessels_with_id[ids_given] = vessel;
    id = first_id + ids_given++;
  }
  // Begin runs after the ID is decided, so the record shows the answered ID rather than an
  // argument.
  SoundStandInCall& call = Begin(SOUND_STANDIN_GET_VESSEL_SOUND_ID, id);
  call.vessel = vessel;
  return Answer(call, id);
}
#endif

#ifndef STANDIN_OMIT_LoadVesselWaveOBSound3
STANDIN_EXPORT int LoadVesselWaveOBSound3(int sound_id, int wave,
                                          const char* file, int type) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_LOAD_WAVE, sound_id);
  call.wave = wave;
  call.type = type;
  SetFile(call, file);
  // Remembering the file lets a later play of this wave report it; a null name is remembered as no
  // file.
  Assign(call, Slot::kWave, wave);
  return Answer(call, call.number);
}
#endif

#ifndef STANDIN_OMIT_PlayVesselWaveOBSound3
STANDIN_EXPORT int PlayVesselWaveOBSound3(int sound_id, int wave, int loop,
                                          int volume, int extended) {
  return Play(SOUND_STANDIN_PLAY_WAVE, sound_id, wave, loop, volume, extended);
}
#endif

#ifndef STANDIN_OMIT_PlayVesselExclusiveWaveOBSound3
STANDIN_EXPORT int PlayVesselExclusiveWaveOBSound3(int sound_id, int wave,
                                                   int loop, int volume,
                                                   int extended) {
  return Play(SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE, sound_id, wave, loop, volume,
              extended);
}
#endif

#ifndef STANDIN_OMIT_StopVesselWave3
STANDIN_EXPORT int StopVesselWave3(int sound_id, int wave) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_STOP_WAVE, sound_id);
  call.wave = wave;
  return Answer(call, call.number);
}
#endif

#ifndef STANDIN_OMIT_IsPlayingVesselWave3
STANDIN_EXPORT int IsPlayingVesselWave3(int sound_id, int wave) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_IS_PLAYING_WAVE, sound_id);
  call.wave = wave;
  // Always answers not playing.
  return Answer(call, 0);
}
#endif

#ifndef STANDIN_OMIT_IsPlayingRadioVesselWave
STANDIN_EXPORT int IsPlayingRadioVesselWave(int sound_id) {
  return Answer(Begin(SOUND_STANDIN_IS_PLAYING_RADIO, sound_id), 0);
}
#endif

#ifndef STANDIN_OMIT_SoundOption3
STANDIN_EXPORT int SoundOption3(int sound_id, int option, int value) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_SOUND_OPTION, sound_id);
  call.option = option;
  call.value = value;
  return Answer(call, call.number);
}
#endif

#ifndef STANDIN_OMIT_SetFrequency
STANDIN_EXPORT int SetFrequency(int sound_id, int wave, int frequency) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_SET_FREQUENCY, sound_id);
  call.wave = wave;
  call.frequency = frequency;
  return Answer(call, call.number);
}
#endif

#ifndef STANDIN_OMIT_ReplaceStockOBSound3
STANDIN_EXPORT int ReplaceStockOBSound3(int sound_id, const char* file,
                                        int which) {
  SoundStandInCall& call = Begin(SOUND_STANDIN_REPLACE_STOCK_SOUND, sound_id);
  call.stock_sound = which;
  SetFile(call, file);
  // Stock sounds are keyed apart from waves, so stock sound 10 and wave 10 of one ID do not
  // collide.
  Assign(call, Slot::kStockSound, which);
  return Answer(call, call.number);
}
#endif

#ifndef STANDIN_OMIT_GetVersionOBSound3
STANDIN_EXPORT int GetVersionOBSound3() {
  // Answers 350 whatever the state; -1 marks that the function takes no sound ID.
  return Answer(Begin(SOUND_STANDIN_GET_VERSION, -1), 350);
}
#endif
