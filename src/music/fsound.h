// Our stand-in for the sound library the music player was written against. It keeps that
// library's calls, arguments, results and error codes, and plays MP3 streams with libmpg123 into
// SDL audio. Output 1 is audible; output 0 is silent but opens, decodes and "plays" the stream on
// the same schedule (SDL's dummy audio driver pulls the samples in real time), so every failure
// happens with the music on or off alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FSOUND_STREAM;

// Error codes of FSOUND_GetError.
enum : int {
  FMOD_ERR_NONE = 0,
  FMOD_ERR_BUSY = 1,
  FMOD_ERR_UNINITIALIZED = 2,
  FMOD_ERR_INIT = 3,
  FMOD_ERR_PLAY = 5,
  FMOD_ERR_FILE_NOTFOUND = 9,
  FMOD_ERR_FILE_FORMAT = 10,
  FMOD_ERR_FILE_BAD = 11,
  FMOD_ERR_MEMORY = 12,
  FMOD_ERR_INVALID_PARAM = 14,
  FMOD_ERR_CHANNEL_ALLOC = 16,
};

constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_AUDIBLE = 1;
constexpr int FSOUND_FREE = -1;

// Chooses the output before FSOUND_Init; false (error 1) once initialised.
bool FSOUND_SetOutput(int output);
bool FSOUND_SetDriver(int driver);
// Opens the output at mixRate; false with error 3 when no audio device can be opened.
bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags);
// Milliseconds of sound decoded ahead of the output.
bool FSOUND_Stream_SetBufferSize(int milliseconds);
// Opens an MP3 file for streaming. nullptr with error 9 (missing), 10 (not an MP3), 2 (not
// initialised). Streams at other rates or in mono are converted to the output's format.
FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* fileName, unsigned mode, int length);
// Starts the stream at once; the channel number, or -1 with error 16 when no channel is free.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
bool FSOUND_Stream_Close(FSOUND_STREAM* stream);
void FSOUND_Close();
int FSOUND_GetError();

// Decodes up to `frames` stereo sample frames of the output's format (16-bit, interleaved) from
// the stream's current position; returns the frames written, fewer only at the end of the stream.
// The output thread pulls the playing stream through this; the offline renderer and tests use it
// on a stream that is not playing.
int fsoundStreamRead(FSOUND_STREAM* stream, int16_t* out, int frames);

// For tests and the offline renderer: milliseconds of the stream played so far.
int64_t fsoundStreamPositionMs(const FSOUND_STREAM* stream);

// Control of a stream for the viewer. Positions are sample frames of the output's rate from the
// stream's start. Every call is safe while the output thread plays the stream.
int fsoundMixRate();  // the output's rate, in frames a second
// The stream's exact length in frames, -1 on error. The first call reads the file through once
// to index its frames (only the frame headers, no decoding).
int64_t fsoundStreamLength(FSOUND_STREAM* stream);
// Moves the stream to `frame`, clamped to 0 and the length: the frames read or played next are
// exactly those a read from the start gives there. What was decoded ahead is dropped; a playing
// stream is heard at `frame` from the output's next buffer on. Returns the frame it is at, -1 on
// error (the stream stays where it was).
int64_t fsoundStreamSeek(FSOUND_STREAM* stream, int64_t frame);
// Paused, the output plays silence from its next buffer on and the heard frame stands at the end
// of the sound it was given (the buffer it has taken plays out), so resuming goes on from there.
void fsoundStreamSetPaused(FSOUND_STREAM* stream, bool paused);
// Muted, the stream plays on in silence.
void fsoundStreamSetMuted(FSOUND_STREAM* stream, bool muted);
// The frame of the sound being heard now: the first frame of the buffer the output took last,
// advanced in real time over that buffer (frames decoded but not yet taken by the output do not
// count). -1 for no stream.
int64_t fsoundStreamHeardFrame(const FSOUND_STREAM* stream);

// For tests: every call with its arguments is appended to `log` (nullptr stops it).
void fsoundTrace(std::vector<std::string>* log);
