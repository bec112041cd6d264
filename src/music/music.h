// The music player: one MP3 stream started right before the show's clock and closed after it.
#pragma once

// Starts "fileName" on the audible output (music true) or the silent one; every failure is
// FatalError("FMOD", soundErrorText(code)).
void startMusic(const char* fileName, bool music);
void stopMusic();
const char* soundErrorText(int code);

struct FSOUND_STREAM;
FSOUND_STREAM* musicStream();  // the playing stream, or nullptr
