// A recording fake of the system below the message model (os_core.h), for tests. The model itself
// is the one the program ships; the fake logs every os:: call, hands out the messages and ticks a
// test scripts, and keeps the visible state of display mode, window and context.
#include "os_fake.h"

#include <deque>

#include "faults.h"
#include "os_core.h"

namespace {

// Stands in for a real system by answering nearly every request with success and recording what
// was asked. The core formats a line per call and passes it to trace(), which logs it and tells
// the watcher; events and ticks come from lists a test fills beforehand. The fakeos functions
// below read and set the single instance, and reset() should run between tests because its state
// lasts as long as the process.
class FakeBackend final : public os::Backend {
 public:
  FakeBackend() { traces = true; }

  std::vector<std::string> calls;
  std::deque<os::Message> queued;
  std::vector<uint32_t> ticksToGive;
  size_t tickIndex = 0;
  uint32_t modeWidth = 800, modeHeight = 600, modeBits = 32;
  int windowsAlive = 0;
  void* currentContext = nullptr;
  bool switched = false;
  int contextsMade = 0;
  void (*callWatcher)(const std::string& line) = nullptr;
  void (*swapHook)() = nullptr;

  void trace(const char* line) override {
    // The line is logged before the watcher runs, so a watcher that counts calls includes the
    // current one. Its argument refers into calls, so it must be copied if the watcher makes os::
    // calls, which can move the log.
    calls.emplace_back(line);
    if (callWatcher) callWatcher(calls.back());
  }

  int changeMode(const os::DisplayMode* mode, uint32_t) override {
    if (!mode) {
      switched = false;
      return os::DISP_CHANGE_SUCCESSFUL;
    }
    // Width, height and depth must all match: with the defaults, 800x600 at 16 bits is refused.
    if (mode->pelsWidth != modeWidth || mode->pelsHeight != modeHeight || mode->bitsPerPel != modeBits)
      return os::DISP_CHANGE_BADMODE;
    switched = true;
    return os::DISP_CHANGE_SUCCESSFUL;
  }

  bool createSurface(os::WindowHandle, const char*, uint32_t, int, int, int, int) override {
    ++windowsAlive;
    return true;
  }
  void destroySurface(os::WindowHandle) override { --windowsAlive; }
  void surfaceSize(os::WindowHandle, int* width, int* height) override { *width = *height = 0; }

  // 1 is the only format number os::setPixelFormat accepts.
  int choosePixelFormat(os::WindowHandle, const os::PixelFormatDescriptor&) override { return 1; }
  bool setPixelFormat(os::WindowHandle, const os::PixelFormatDescriptor&) override { return true; }
  // Contexts are told apart by address only.
  void* createContext(os::WindowHandle) override { return contextSlots + (contextsMade++ % kContextSlots); }
  bool makeCurrent(os::WindowHandle, void* context) override {
    currentContext = context;
    return true;
  }
  void deleteContext(void* context) override {
    // Deleting the current context also leaves none current, which contextCurrent() then reports.
    if (currentContext == context) currentContext = nullptr;
  }
  bool swap(os::WindowHandle) override { return true; }

  bool nextEvent(os::Message* message, bool remove) override {
    if (queued.empty()) return false;
    *message = queued.front();
    if (remove) queued.pop_front();
    return true;
  }
  uint32_t ticks() override {
    if (ticksToGive.empty()) return 0;
    const uint32_t t = ticksToGive[tickIndex];
    // The index stops at the last entry: with ticks 10 and 20 the calls return 10, 20, 20 and so
    // on.
    if (tickIndex + 1 < ticksToGive.size()) ++tickIndex;
    return t;
  }

 private:
  static constexpr int kContextSlots = 8;
  // Only the addresses of these bytes matter. Eight contexts in a row differ; the ninth gets the
  // first address again.
  char contextSlots[kContextSlots] = {};
};

FakeBackend fake;

}  // namespace

os::Backend& os::backend() { return fake; }

namespace fakeos {

void reset() {
  fake.calls.clear();
  fake.queued.clear();
  fake.ticksToGive.clear();
  fake.tickIndex = 0;
  fake.modeWidth = 800;
  fake.modeHeight = 600;
  fake.modeBits = 32;
  fake.windowsAlive = 0;
  fake.currentContext = nullptr;
  fake.switched = false;
  fake.callWatcher = nullptr;
  fake.swapHook = nullptr;
  // This also drops the frame hook, which would otherwise call the swapHook just cleared.
  os::resetModel();
  os::clearFaults();
}
void onCall(void (*watcher)(const std::string& line)) { fake.callWatcher = watcher; }
const std::vector<std::string>& calls() { return fake.calls; }
bool called(const std::string& prefix) { return countCalls(prefix) > 0; }
int countCalls(const std::string& prefix) {
  int n = 0;
  // A line shorter than the prefix doesn't match, and an empty prefix counts every line. The
  // prefix "getDC" matches "getDC 1".
  for (const std::string& c : fake.calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}
void queueMessage(const os::Message& message) { fake.queued.push_back(message); }
// Adds the scripted messages to those the program posted, since peekMessage draws on both queues.
size_t queuedMessages() { return fake.queued.size() + os::postedMessages(); }
void setTicks(const std::vector<uint32_t>& ticks) {
  fake.ticksToGive = ticks;
  // The index must go back with the new list, as a shorter one could end before the old position.
  fake.tickIndex = 0;
}
void onSwap(void (*hook)()) {
  fake.swapHook = hook;
  // The lambda captures nothing and finds the hook through fake.swapHook. With a null hook the
  // frame hook is removed instead, so the lambda never calls a null pointer.
  os::FrameHook callHook = [](os::WindowHandle, int, int) { fake.swapHook(); };
  os::setFrameHook(hook ? callHook : nullptr);
}
void setAvailableMode(uint32_t width, uint32_t height, uint32_t bits) {
  fake.modeWidth = width;
  fake.modeHeight = height;
  fake.modeBits = bits;
}
int cursorCount() { return os::cursorCounter(); }
bool displaySwitched() { return fake.switched; }
bool windowAlive() { return fake.windowsAlive > 0; }
bool contextCurrent() { return fake.currentContext != nullptr; }

}  // namespace fakeos
