// Test controls of the fake system under the message model (os_fake.cpp): a call log, a scripted
// message queue, a scripted clock and the visible state of cursor, display mode and window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os.h"

namespace fakeos {

void reset();  // empties everything, no faults

// Every os:: call in order, one line each, e.g. "createWindow ex=0x0 style=0x96c80000 ...".
const std::vector<std::string>& calls();
bool called(const std::string& prefix);       // some call line starts with prefix
int countCalls(const std::string& prefix);
// Called with each call line as it is logged (nullptr: none), so that a test can look at other
// state at the moment of a call, e.g. what has been loaded at each buffer swap.
void onCall(void (*watcher)(const std::string& line));

// Messages the queue hands out after those the program posts itself.
void queueMessage(const os::Message& message);
size_t queuedMessages();

// tickCount returns these values in turn; the last one repeats.
void setTicks(const std::vector<uint32_t>& ticks);

// Called at the end of every swapBuffers (nullptr: nothing), with the swap already logged.
void onSwap(void (*hook)());

// The full-screen switch accepts only this mode (width, height, bits); 800x600x32 by default.
void setAvailableMode(uint32_t width, uint32_t height, uint32_t bits);

int cursorCount();
bool displaySwitched();   // a full-screen mode is in force
bool windowAlive();
bool contextCurrent();

}  // namespace fakeos
