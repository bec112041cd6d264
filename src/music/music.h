// The music player: one MP3 stream started right before the show's clock and closed after it.
#pragma once

#include <cstdint>

// Starts "fileName" on the audible output (music true) or the silent one; every failure is
// FatalError("FMOD", soundErrorText(code)).
void startMusic(const char* fileName, bool music);
// For the viewer: startMusic with the music on, except that a sound device that cannot be opened
// leaves the music running on the silent output (false) instead of ending the program.
bool startMusicOrSilence(const char* fileName);
void stopMusic();
const char* soundErrorText(int code);

// Control of the playing stream, for the viewer. Each is harmless when no music is playing.
// The stream jumps to `ms` (clamped to the stream's length); the next sound heard is the sound at
// `ms`: what was decoded ahead is dropped. Sample-accurate.
void seekMusic(int32_t ms);
void pauseMusic(bool paused);  // paused: silence and the position stands still
void muteMusic(bool muted);    // silent but still playing on
// The position in the stream of the sound being heard now, in ms (what was decoded but is still
// waiting in buffers is not counted); -1 when no music plays.
int32_t musicPositionMs();

struct FSOUND_STREAM;
FSOUND_STREAM* musicStream();  // the playing stream, or nullptr
