/*
 * Keeps one fail flag per Op, loaded from the environment on the first query or setFault,
 * whichever comes first.
 */
#include "faults.h"

#include <cstdlib>
#include <cstring>

namespace os {
namespace {

const char* const kNames[] = {"registerClass", "changeDisplaySettings", "createWindow",
                              "choosePixelFormat", "createContext", "dialogCreate",
                              "audioDevice", "audioChannel", "framebufferObjects"};
// Checks the count only; the names must also follow the order of Op, whose values index them.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(Op::Count));

bool faults[static_cast<int>(Op::Count)];
bool environmentRead = false;

void readEnvironment() {
  environmentRead = true;
  const char* list = std::getenv("VIREOLUX_FAULT");
  if (!list) return;
  for (int i = 0; i < static_cast<int>(Op::Count); ++i) {
    const size_t n = std::strlen(kNames[i]);
    // Tries each occurrence, since only a whole item between commas counts: in "audioDevice,
    // createWindow" the space keeps createWindow from matching.
    for (const char* p = std::strstr(list, kNames[i]); p; p = std::strstr(p + 1, kNames[i])) {
      const bool startOk = p == list || p[-1] == ',';
      const bool endOk = p[n] == '\0' || p[n] == ',';
      if (startOk && endOk) faults[i] = true;
    }
  }
}

}  // namespace

const char* opName(Op op) { return kNames[static_cast<int>(op)]; }

void setFault(Op op, bool fail) {
  // Without this, a later first read could set a flag that was just cleared here.
  if (!environmentRead) readEnvironment();
  faults[static_cast<int>(op)] = fail;
}

void clearFaults() {
  // Marked as read so that the next query does not bring the variable's faults back.
  environmentRead = true;
  for (bool& f : faults) f = false;
}

bool shouldFail(Op op) {
  if (!environmentRead) readEnvironment();
  return faults[static_cast<int>(op)];
}

}  // namespace os
