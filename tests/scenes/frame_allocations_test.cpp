// No frame of the show allocates: a few seconds of every scene run through the real timeline and
// scene code on a display-less context, with every allocation of our code counted while the
// timeline runs.
//
// What counts, on the timeline's thread only: every operator new (our C++ code allocates that way,
// directly or through the standard library), and malloc, calloc and realloc called straight from
// this executable, which holds all of our code, or from GLU, which only our code calls. Mesa
// allocates with malloc inside GL calls for its own bookkeeping; those calls come from its own
// libraries and are not ours, so they are left out. Mesa's shader compiler (LLVM) allocates with
// operator new when it meets new GL state: a first pass over the same frames lets it compile
// everything before the counted pass.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "demo_script.h"
#include "display.h"
#include "os.h"
#include "settings.h"
#include "startup.h"
#include "timeline.h"
#include "../support/temp_dir.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

thread_local bool armed = false;
thread_local bool inHook = false;  // an allocation made by the counting itself
std::atomic<int> counted{0};
constexpr int kKeptCallers = 16;
void* callers[kKeptCallers];  // where the first allocations came from, for the message

// The code of this executable (the main program has no name) and of GLU.
struct CodeRange {
  uintptr_t start = 0, end = 0;
};
CodeRange ownCode, gluCode;

void findOwnCode() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        CodeRange* range = name.empty()                                 ? &ownCode
                           : name.find("/libGLU.so") != std::string_view::npos ? &gluCode
                                                                         : nullptr;
        if (!range) return 0;
        for (int k = 0; k < info->dlpi_phnum; ++k) {
          const ElfW(Phdr)& h = info->dlpi_phdr[k];
          if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
          range->start = info->dlpi_addr + h.p_vaddr;
          range->end = range->start + h.p_memsz;
        }
        return 0;
      },
      nullptr);
}

bool fromOwnCode(void* caller) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
  return (a >= ownCode.start && a < ownCode.end) || (a >= gluCode.start && a < gluCode.end);
}

void note(void* caller) {
  const int n = counted.fetch_add(1);
  if (n < kKeptCallers) callers[n] = caller;
}

void* countedNew(size_t size, void* caller) {
  if (armed && !inHook) note(caller);
  inHook = true;
  void* p = std::malloc(size == 0 ? 1 : size);
  inHook = false;
  if (!p) throw std::bad_alloc();
  return p;
}

void countMalloc(void* caller) {
  if (armed && !inHook && fromOwnCode(caller)) note(caller);
}

}  // namespace

void* operator new(size_t size) { return countedNew(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return countedNew(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size, __builtin_return_address(0));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size, __builtin_return_address(0));
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" void* malloc(size_t size) noexcept {
  countMalloc(__builtin_return_address(0));
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) noexcept {
  countMalloc(__builtin_return_address(0));
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) noexcept {
  countMalloc(__builtin_return_address(0));
  return __libc_realloc(p, size);
}

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int32_t kSecondsPerScene = 2, kFrameMs = 80;

// The clock hands out these ticks in turn (startTick is 0): the first two seconds of every scene
// at 12.5 frames a second, then one tick at the end of the show.
std::vector<uint32_t> ticks;
size_t nextTick = 0;

uint32_t listClock() {
  const uint32_t t = ticks[nextTick < ticks.size() ? nextTick : ticks.size() - 1];
  ++nextTick;
  return t;
}

void runFrames() {
  nextTick = 0;
  startTick = 0;
  demoRunning = true;
  runTimeline();
}

std::string describe(void* caller) {
  Dl_info info{};
  if (dladdr(caller, &info) && info.dli_sname) return info.dli_sname;
  return info.dli_fname ? info.dli_fname : "?";
}

TEST(FrameAllocations, NoFrameOfAnySceneAllocatesInOurCode) {
  const char* data = std::getenv("DATA_DIR");
  ASSERT_NE(data, nullptr) << "DATA_DIR names the built data folder";
  findOwnCode();
  ASSERT_LT(ownCode.start, ownCode.end);
  ASSERT_LT(gluCode.start, gluCode.end) << "GLU is not loaded";

  TempWorkingDir work;
  std::filesystem::create_directory_symlink(std::filesystem::absolute(data), work.path() / "data");

  for (int s = 0; s < kSceneCount; ++s) {
    const int32_t start = kSceneTable[s].start;
    const int32_t end = s + 1 < kSceneCount ? kSceneTable[s + 1].start : kShowEndMs;
    for (int32_t t = start; t < end && t < start + kSecondsPerScene * 1000; t += kFrameMs)
      ticks.push_back(static_cast<uint32_t>(t));
  }
  ticks.push_back(kShowEndMs);

  startupSettings = StartupSettings{};
  startupSettings.width = kWidth;
  startupSettings.height = kHeight;
  startupSettings.fullscreen = false;
  startupSettings.music = false;
  os::setTickSource(listClock);
  openDisplay("Vireolux", kWidth, kHeight, 32, false);
  ASSERT_TRUE(loadShow());

  runFrames();  // Mesa compiles its shaders for every state the frames use
  ASSERT_EQ(nextTick, ticks.size()) << "the first pass did not reach the end of the show";
  armed = true;
  runFrames();
  armed = false;
  EXPECT_EQ(nextTick, ticks.size());

  const int n = counted.load();
  std::string where;
  for (int k = 0; k < n && k < kKeptCallers; ++k) where += "\n  " + describe(callers[k]);
  EXPECT_EQ(n, 0) << "allocations during " << ticks.size() << " frames, the first from:" << where;

  releaseShow();
  closeDisplay();
}

}  // namespace
