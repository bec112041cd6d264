#include "fsound.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "faults.h"
#include "files.h"

using Clock = std::chrono::steady_clock;

struct FSOUND_STREAM {
  mpg123_handle* decoder = nullptr;
  bool playing = false;
  bool ended = false;
  int64_t framesPlayed = 0;  // sample frames handed to the output
  int64_t nextFrame = 0;     // the stream's frame the next decoded sample frame is
  bool indexed = false;      // read through once: every frame's offset and the exact length known
  bool paused = false;
  bool muted = false;
  // The sound being heard: from frame `heardFrom` at `heardSince`, advancing in real time by at
  // most `heardAhead` frames (the frames last handed to the output).
  int64_t heardFrom = 0;
  int64_t heardAhead = 0;
  Clock::time_point heardSince{};
};

namespace {

struct Library {
  int output = FSOUND_OUTPUT_AUDIBLE;
  int driver = 0;
  bool initialised = false;
  bool ownsAudio = false;  // the library started SDL's audio subsystem itself
  SDL_AudioDeviceID device = 0;
  int mixRate = 44100;
  int bufferMs = 200;
  int channelsInUse = 0;
  int maxChannels = 0;
  int lastError = FMOD_ERR_NONE;
  FSOUND_STREAM* playing = nullptr;
  std::mutex lock;  // guards `playing` between the program and the audio thread
};

Library lib;
bool mpg123Ready = false;
std::vector<std::string>* trace = nullptr;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  if (!trace) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  trace->emplace_back(line);
}

bool fail(int code) {
  lib.lastError = code;
  return false;
}

FSOUND_STREAM* failOpen(int code) {
  lib.lastError = code;
  return nullptr;
}

int failPlay(int code) {
  lib.lastError = code;
  return -1;
}

size_t decode(FSOUND_STREAM* stream, uint8_t* out, size_t bytes) {
  size_t filled = 0;
  while (!stream->ended && filled < bytes) {
    size_t done = 0;
    const int result = mpg123_read(stream->decoder, out + filled, bytes - filled, &done);
    filled += done;
    if (result == MPG123_NEW_FORMAT) continue;
    if (result != MPG123_OK) stream->ended = true;  // end of file or a damaged frame: silence
  }
  stream->nextFrame += static_cast<int64_t>(filled / 4);
  return filled;
}

// The frame being heard at `now` (with the lock held).
int64_t heardFrame(const FSOUND_STREAM* stream, Clock::time_point now) {
  if (stream->paused || stream->heardAhead == 0) return stream->heardFrom;
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(now - stream->heardSince).count() * lib.mixRate / 1000000;
  return stream->heardFrom + std::clamp<int64_t>(elapsed, 0, stream->heardAhead);
}

// Moves the decoder to `frame` (with the lock held); what it had decoded ahead is dropped. The
// heard sound stands at `frame` until the output takes the next frames.
bool moveTo(FSOUND_STREAM* stream, int64_t frame) {
  const off_t landed = mpg123_seek(stream->decoder, static_cast<off_t>(frame), SEEK_SET);
  if (landed < 0) return false;
  stream->nextFrame = landed;
  stream->ended = false;
  stream->heardFrom = landed;
  stream->heardAhead = 0;
  return true;
}

// Runs on SDL's audio thread: decodes straight into the output buffer, silence after the end.
// The output plays the buffer from the moment it takes it, so the sound heard starts there.
void mix(void*, Uint8* out, int bytes) {
  std::memset(out, 0, static_cast<size_t>(bytes));
  std::lock_guard<std::mutex> guard(lib.lock);
  FSOUND_STREAM* stream = lib.playing;
  if (!stream || !stream->playing || stream->paused) return;
  const int64_t from = stream->nextFrame;
  const size_t decoded = decode(stream, out, static_cast<size_t>(bytes));
  if (stream->muted) std::memset(out, 0, decoded);
  stream->framesPlayed += bytes / 4;
  stream->heardFrom = from;
  stream->heardAhead = static_cast<int64_t>(decoded / 4);
  stream->heardSince = Clock::now();
}

}  // namespace

void fsoundTrace(std::vector<std::string>* log) { trace = log; }

bool FSOUND_SetOutput(int output) {
  note("FSOUND_SetOutput %d", output);
  if (lib.initialised) return fail(FMOD_ERR_BUSY);
  lib.output = output;
  return true;
}

bool FSOUND_SetDriver(int driver) {
  note("FSOUND_SetDriver %d", driver);
  if (lib.initialised) return fail(FMOD_ERR_BUSY);
  lib.driver = driver;
  return true;
}

bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags) {
  note("FSOUND_Init %d %d %u", mixRate, maxChannels, flags);
  if (lib.initialised) return fail(FMOD_ERR_BUSY);
  if (mixRate <= 0 || maxChannels <= 0) return fail(FMOD_ERR_INVALID_PARAM);
  if (os::shouldFail(os::Op::AudioDevice)) return fail(FMOD_ERR_INIT);
  if (!mpg123Ready) {
    if (mpg123_init() != MPG123_OK) return fail(FMOD_ERR_INIT);
    mpg123Ready = true;
  }

  // The silent output is SDL's dummy driver: its thread pulls the stream in real time and
  // throws the samples away. It overrides SDL_AUDIODRIVER, which would otherwise win over a hint
  // and make "no music" play. The audible one is whatever SDL finds (or SDL_AUDIODRIVER names).
  if (lib.output == FSOUND_OUTPUT_NOSOUND)
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(FMOD_ERR_INIT);
  lib.ownsAudio = true;

  SDL_AudioSpec want{}, have{};
  want.freq = mixRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = mix;
  lib.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (lib.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    lib.ownsAudio = false;
    return fail(FMOD_ERR_INIT);
  }
  lib.mixRate = mixRate;
  lib.maxChannels = maxChannels;
  lib.channelsInUse = 0;
  lib.initialised = true;
  lib.lastError = FMOD_ERR_NONE;
  return true;
}

bool FSOUND_Stream_SetBufferSize(int milliseconds) {
  note("FSOUND_Stream_SetBufferSize %d", milliseconds);
  if (milliseconds < 0) return fail(FMOD_ERR_INVALID_PARAM);
  lib.bufferMs = milliseconds;
  return true;
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* fileName, unsigned mode, int length) {
  note("FSOUND_Stream_OpenFile %s %u %d", fileName ? fileName : "(null)", mode, length);
  if (!lib.initialised) return failOpen(FMOD_ERR_UNINITIALIZED);
  if (!fileName) return failOpen(FMOD_ERR_INVALID_PARAM);
  // Only a readable regular file counts as found: a FIFO would block the decoder's open for good.
  std::string why;
  std::FILE* probe = openRegularFile(fileName, why);
  if (!probe) return failOpen(FMOD_ERR_FILE_NOTFOUND);
  std::fclose(probe);

  int error = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &error);
  if (!decoder) return failOpen(FMOD_ERR_MEMORY);
  // Whatever the file's rate and channel count, the decoder delivers the output's format.
  mpg123_param(decoder, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
  mpg123_param(decoder, MPG123_FORCE_RATE, lib.mixRate, 0);
  mpg123_format_none(decoder);
  mpg123_format(decoder, lib.mixRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(decoder, fileName) != MPG123_OK ||
      mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) {
    mpg123_delete(decoder);
    return failOpen(FMOD_ERR_FILE_FORMAT);
  }
  auto* stream = new FSOUND_STREAM;
  stream->decoder = decoder;
  return stream;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  note("FSOUND_Stream_Play %d", channel);
  if (!lib.initialised) return failPlay(FMOD_ERR_UNINITIALIZED);
  if (!stream) return failPlay(FMOD_ERR_INVALID_PARAM);
  if (os::shouldFail(os::Op::AudioChannel) || lib.channelsInUse >= lib.maxChannels)
    return failPlay(FMOD_ERR_CHANNEL_ALLOC);
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    stream->playing = true;
    lib.playing = stream;
  }
  SDL_PauseAudioDevice(lib.device, 0);
  return lib.channelsInUse++;
}

bool FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  note("FSOUND_Stream_Close");
  if (!stream) return fail(FMOD_ERR_INVALID_PARAM);
  {
    std::lock_guard<std::mutex> guard(lib.lock);
    if (lib.playing == stream) {
      lib.playing = nullptr;
      if (lib.channelsInUse > 0) --lib.channelsInUse;
    }
  }
  mpg123_delete(stream->decoder);
  delete stream;
  return true;
}

void FSOUND_Close() {
  note("FSOUND_Close");
  if (lib.device) SDL_CloseAudioDevice(lib.device);
  lib.device = 0;
  if (lib.ownsAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  lib.ownsAudio = false;
  lib.initialised = false;
  lib.playing = nullptr;
  lib.channelsInUse = 0;
}

int FSOUND_GetError() {
  note("FSOUND_GetError");
  return lib.lastError;
}

int fsoundStreamRead(FSOUND_STREAM* stream, int16_t* out, int frames) {
  if (!stream || !out || frames <= 0) return 0;
  std::lock_guard<std::mutex> guard(lib.lock);
  const size_t bytes = decode(stream, reinterpret_cast<uint8_t*>(out), static_cast<size_t>(frames) * 4);
  return static_cast<int>(bytes / 4);
}

int64_t fsoundStreamPositionMs(const FSOUND_STREAM* stream) {
  std::lock_guard<std::mutex> guard(lib.lock);
  return stream ? stream->framesPlayed * 1000 / lib.mixRate : 0;
}

int fsoundMixRate() { return lib.mixRate; }

int64_t fsoundStreamLength(FSOUND_STREAM* stream) {
  if (!stream) return -1;
  std::lock_guard<std::mutex> guard(lib.lock);
  if (!stream->indexed) {
    // Reads the file's frame headers through once (no decoding) and goes back to where it was.
    if (mpg123_scan(stream->decoder) != MPG123_OK) return -1;
    stream->indexed = true;
  }
  const off_t length = mpg123_length(stream->decoder);
  return length < 0 ? -1 : static_cast<int64_t>(length);
}

int64_t fsoundStreamSeek(FSOUND_STREAM* stream, int64_t frame) {
  const int64_t length = fsoundStreamLength(stream);
  if (length < 0) return -1;
  std::lock_guard<std::mutex> guard(lib.lock);
  if (!moveTo(stream, std::clamp<int64_t>(frame, 0, length))) return -1;
  return stream->nextFrame;
}

void fsoundStreamSetPaused(FSOUND_STREAM* stream, bool paused) {
  if (!stream) return;
  std::lock_guard<std::mutex> guard(lib.lock);
  if (paused == stream->paused) return;
  if (paused) {
    // The output plays out the buffer it has taken (only its next ones are silence), so the sound
    // stops at that buffer's end, where the decoder stands: resuming goes on from there. Moving
    // back to the frame heard at this moment would play the rest of the buffer a second time.
    stream->heardFrom += stream->heardAhead;
    stream->heardAhead = 0;
  }
  stream->paused = paused;
}

void fsoundStreamSetMuted(FSOUND_STREAM* stream, bool muted) {
  if (!stream) return;
  std::lock_guard<std::mutex> guard(lib.lock);
  stream->muted = muted;
}

int64_t fsoundStreamHeardFrame(const FSOUND_STREAM* stream) {
  if (!stream) return -1;
  std::lock_guard<std::mutex> guard(lib.lock);
  return heardFrame(stream, Clock::now());
}
