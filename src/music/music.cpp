#include "music.h"

#include <algorithm>

#include "fatal.h"
#include "fsound.h"

namespace {

FSOUND_STREAM* stream = nullptr;

const char* const kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device",
    "The output device is already in use and cannot be reused",
    "Playing the sound failed",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware",
    "Error creating hardware sound buffer",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory or resources",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output",
    "Failed to allocate a new channel",
    "Recording is not supported on this machine",
    "Required Mediaplayer codec is not installed",
};

[[noreturn]] void soundFailure() { FatalError("FMOD", soundErrorText(FSOUND_GetError())); }

}  // namespace

const char* soundErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0])))
    return "Unknown error";
  return kErrorTexts[code];
}

namespace {

bool initOutput(bool music) {
  FSOUND_SetOutput(music ? FSOUND_OUTPUT_AUDIBLE : FSOUND_OUTPUT_NOSOUND);
  FSOUND_SetDriver(0);
  return FSOUND_Init(44100, 16, 0);
}

void playStream(const char* fileName) {
  FSOUND_Stream_SetBufferSize(800);
  stream = FSOUND_Stream_OpenFile(fileName, 43, 0);
  if (!stream) soundFailure();
  if (FSOUND_Stream_Play(FSOUND_FREE, stream) < 0) soundFailure();
}

}  // namespace

void startMusic(const char* fileName, bool music) {
  if (!initOutput(music)) soundFailure();
  playStream(fileName);
}

bool startMusicOrSilence(const char* fileName) {
  const bool audible = initOutput(true);
  // Only a device that would not open is forgiven; the silent output needs none.
  if (!audible && (FSOUND_GetError() != FMOD_ERR_INIT || !initOutput(false))) soundFailure();
  playStream(fileName);
  return audible;
}

void stopMusic() {
  FSOUND_Stream_Close(stream);
  stream = nullptr;
  FSOUND_Close();
}

FSOUND_STREAM* musicStream() { return stream; }

// Positions in ms and in frames convert so that a seek to any ms reads back as that ms: a seek
// goes to the first frame at or after it, a position is the ms it is in.
void seekMusic(int32_t ms) {
  if (!stream) return;
  const int64_t rate = fsoundMixRate();
  fsoundStreamSeek(stream, (std::max<int64_t>(ms, 0) * rate + 999) / 1000);
}

void pauseMusic(bool paused) { fsoundStreamSetPaused(stream, paused); }
void muteMusic(bool muted) { fsoundStreamSetMuted(stream, muted); }

int32_t musicPositionMs() {
  if (!stream) return -1;
  return static_cast<int32_t>(fsoundStreamHeardFrame(stream) * 1000 / fsoundMixRate());
}
