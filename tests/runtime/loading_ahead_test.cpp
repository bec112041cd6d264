// Loading with workers that decode and replay ahead: every texture upload and every loading frame
// is what a load on one thread makes, in the same order, with the show's own data; a file that
// fails ends the run as it does on one thread, at the same point, with no worker left running.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator_state.h"
#include "os_fake.h"
#include "random.h"
#include "settings.h"
#include "show_textures.h"
#include "startup.h"
#include "../support/gl_context.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

constexpr int kWidth = 160, kHeight = 120;

// What loading showed and uploaded, in order: "upload <hash>" for every glTexImage2D (ours and
// those gluBuild2DMipmaps makes for each level), "frame <hash>" for every loading frame.
std::vector<std::string> events;
bool recording = false;
TestGlContext* context = nullptr;

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string hex(uint64_t h) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

void noteFrame() {
  if (!recording) return;
  const std::vector<uint8_t> frame = context->readFrame();
  events.push_back("frame " + hex(fnv(14695981039346656037ull, frame.data(), frame.size())));
}

int threadCount() {
  int n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(tasks))
      if (e->d_name[0] != '.') ++n;
    closedir(tasks);
  }
  return n;
}

}  // namespace

// Every upload of this program, GLU's mipmap levels included, passes through here on its way to
// the driver.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels) {
  using Real = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glTexImage2D"));
  if (recording) {
    const GLint description[] = {static_cast<GLint>(target), level, internalFormat, width, height,
                                 border, static_cast<GLint>(format), static_cast<GLint>(type)};
    uint64_t h = fnv(14695981039346656037ull, description, sizeof description);
    const int channels = format == GL_BGRA || format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
    if (pixels && type == GL_UNSIGNED_BYTE) {
      GLint alignment = 4, rowLength = 0;
      glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
      glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
      size_t stride = static_cast<size_t>(rowLength > 0 ? rowLength : width) * channels;
      stride = (stride + alignment - 1) / alignment * alignment;
      for (GLsizei y = 0; y < height; ++y)
        h = fnv(h, static_cast<const uint8_t*>(pixels) + y * stride, static_cast<size_t>(width) * channels);
    }
    events.push_back("upload " + hex(h));
  }
  real(target, level, internalFormat, width, height, border, format, type, pixels);
}

namespace {

class LoadingAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("DATA_DIR");
    ASSERT_NE(data, nullptr) << "DATA_DIR must name the built data folder";
    std::filesystem::create_directory("data");
    for (const auto& entry : std::filesystem::directory_iterator(data))
      if (entry.path().extension() == ".hwl" || entry.path().extension() == ".tex")
        std::filesystem::copy_file(entry.path(), std::filesystem::path("data") / entry.path().filename());
    startupSettings.width = kWidth;
    startupSettings.height = kHeight;
    context = &gl;
    setProcessExit(throwProcessEnded);
  }
  void TearDown() override {
    recording = false;
    context = nullptr;
    setLoadingWorkers(-1);
    setProcessExit(nullptr);
    startupSettings = StartupSettings{};
  }

  struct Load {
    std::vector<std::string> events;
    int status = 0;  // the status the run ended with, 0 when loading finished
    std::string errorReport;  // error.txt
    std::string messages;     // standard error
    int threadsLeft = 0;  // threads of this process beyond those before loading
  };

  // One whole load, from the state a fresh process starts in, then everything released again.
  Load load(int workers) {
    fakeos::reset();
    fakeos::onSwap(noteFrame);
    resetRandom();
    randomSeed = 0;
    std::filesystem::remove("error.txt");
    setLoadingWorkers(workers);
    const int threadsBefore = threadCount();
    events.clear();
    recording = true;
    Load result;
    testing::internal::CaptureStderr();
    try {
      EXPECT_TRUE(loadShow());
    } catch (const ProcessEnded& ended) {
      result.status = ended.status;
    }
    result.messages = testing::internal::GetCapturedStderr();
    recording = false;
    result.threadsLeft = threadCount() - threadsBefore;
    result.events = events;
    std::ifstream report("error.txt");
    std::getline(report, result.errorReport, '\0');
    releaseShow();
    return result;
  }

  TempWorkingDir dir;
  TestGlContext gl{kWidth, kHeight};
};

TEST_F(LoadingAheadTest, UploadsAndFramesAreThoseOfALoadOnOneThread) {
  const Load alone = load(0);
  ASSERT_EQ(alone.status, 0);
  int frames = 0;
  for (const std::string& e : alone.events) frames += e.rfind("frame", 0) == 0;
  EXPECT_EQ(frames, 15);
  EXPECT_GT(alone.events.size(), 200u);  // the textures' levels, the light beam's, the frames

  for (int workers : {1, 3, 8}) {
    const Load ahead = load(workers);
    EXPECT_EQ(ahead.status, 0) << workers << " workers";
    EXPECT_EQ(ahead.events, alone.events) << workers << " workers";
    EXPECT_EQ(ahead.threadsLeft, 0) << workers << " workers";
  }
}

// A picture or script that fails, early or late in the table: the same end as on one thread (the
// status, the report, everything uploaded and drawn before it), and the workers joined first.
TEST_F(LoadingAheadTest, AFileThatFailsEndsTheRunAsOnOneThreadWithNoWorkerLeft) {
  enum Damage { Removed, Cut, Garbled };
  const struct {
    const char* file;
    Damage damage;
    int status;
  } cases[] = {
      {"data/redwobbel.tex", Removed, kExitFileMissing},
      {"data/intro2.hwl", Garbled, kExitFatalError},
      {"data/orvin1_alpha.hwl", Cut, kExitFileShort},
      {"data/helikopter2.hwl", Cut, kExitFileShort},
  };
  for (const auto& c : cases) {
    const std::string saved = std::string(c.file) + ".saved";
    std::filesystem::copy_file(c.file, saved);
    if (c.damage == Removed) std::filesystem::remove(c.file);
    if (c.damage == Cut) std::filesystem::resize_file(c.file, 40);
    if (c.damage == Garbled) std::ofstream(c.file, std::ios::in | std::ios::binary) << "not a picture";

    const Load alone = load(0);
    EXPECT_EQ(alone.status, c.status) << c.file;
    EXPECT_NE(alone.messages + alone.errorReport, "") << c.file;
    const Load ahead = load(3);
    EXPECT_EQ(ahead.status, alone.status) << c.file;
    EXPECT_EQ(ahead.errorReport, alone.errorReport) << c.file;
    EXPECT_EQ(ahead.messages, alone.messages) << c.file;
    EXPECT_EQ(ahead.events, alone.events) << c.file;
    EXPECT_EQ(ahead.threadsLeft, 0) << c.file;
    std::filesystem::rename(saved, c.file);
  }
}

}  // namespace
