/* One call the stand-in sound library received, as data: what a host reads
 * to learn which sound a vessel set up or played, without reading the
 * call's text. Plain C, so that any host can include it.
 *
 * Read a call with SoundStandInGetCall (sound_standin.h). Every field is
 * set for every call; a field the called function has no use for holds 0
 * (or "", or NULL), as stated per field. */
#ifndef SOUND_STANDIN_SOUND_CALL_H
#define SOUND_STANDIN_SOUND_CALL_H

/* The library function a call went to. */
typedef enum SoundStandInFunction {
  SOUND_STANDIN_GET_VESSEL_SOUND_ID = 1,  /* GetVesselSoundID3 */
  SOUND_STANDIN_LOAD_WAVE = 2,            /* LoadVesselWaveOBSound3 */
  SOUND_STANDIN_PLAY_WAVE = 3,            /* PlayVesselWaveOBSound3 */
  SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE = 4,  /* PlayVesselExclusiveWaveOBSound3 */
  SOUND_STANDIN_STOP_WAVE = 5,            /* StopVesselWave3 */
  SOUND_STANDIN_IS_PLAYING_WAVE = 6,      /* IsPlayingVesselWave3 */
  SOUND_STANDIN_IS_PLAYING_RADIO = 7,     /* IsPlayingRadioVesselWave */
  SOUND_STANDIN_SOUND_OPTION = 8,         /* SoundOption3 */
  SOUND_STANDIN_SET_FREQUENCY = 9,        /* SetFrequency */
  SOUND_STANDIN_REPLACE_STOCK_SOUND = 10, /* ReplaceStockOBSound3 */
  SOUND_STANDIN_GET_VERSION = 11          /* GetVersionOBSound3 */
} SoundStandInFunction;

/* Room for a file name and its terminator; longer names are cut short
 * (file_length tells). */
#define SOUND_STANDIN_FILE_SIZE 260

typedef struct SoundStandInCall {
  /* The call's number: 1 for the first call since the library was loaded
   * or reset, counting every call, also those not kept. */
  int number;
  /* A SoundStandInFunction. */
  int function;
  /* The function's export name, e.g. "PlayVesselWaveOBSound3". */
  char function_name[40];
  /* GetVesselSoundID3: the vessel handle passed (possibly NULL). NULL for
   * every other function. */
  const void* vessel;
  /* The sound ID the call is about: the first argument of every function
   * that takes one; for GetVesselSoundID3 the ID it answered (negative when
   * none was left); -1 for GetVersionOBSound3. */
  int sound_id;
  /* The wave number passed to LoadVesselWaveOBSound3,
   * PlayVesselWaveOBSound3, PlayVesselExclusiveWaveOBSound3,
   * StopVesselWave3, IsPlayingVesselWave3 and SetFrequency; 0 otherwise. */
  int wave;
  /* ReplaceStockOBSound3: the code of the stock sound replaced (10 is the
   * engine); 0 otherwise. */
  int stock_sound;
  /* LoadVesselWaveOBSound3: the type passed with the file; 0 otherwise. */
  int type;
  /* PlayVesselWaveOBSound3 and PlayVesselExclusiveWaveOBSound3: the three
   * play arguments in order (loop flag, volume 0..255, extended flag); 0
   * otherwise. */
  int loop;
  int volume;
  int extended;
  /* SoundOption3: the option number and the value it was set to; 0
   * otherwise. */
  int option;
  int value;
  /* SetFrequency: the frequency passed; 0 otherwise. */
  int frequency;
  /* LoadVesselWaveOBSound3 and ReplaceStockOBSound3: the file name passed.
   * PlayVesselWaveOBSound3 and PlayVesselExclusiveWaveOBSound3: the file
   * last loaded as that wave of that sound ID before the call, i.e. the
   * file the call would sound. "" otherwise, and when the name was NULL or
   * no file was loaded. */
  char file[SOUND_STANDIN_FILE_SIZE];
  /* 1 when `file` names a file (a non-NULL name was passed or loaded), 0
   * otherwise. */
  int has_file;
  /* The length of that name in bytes before any cut; 0 without a file. */
  int file_length;
  /* What the library answered the module. */
  int result;
} SoundStandInCall;

#endif
