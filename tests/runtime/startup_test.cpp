// The whole program on the recording fake system: the dialog's choices reach the display, every
// texture slot is loaded from its own file with its component count and alpha, in the order of
// the loading frames, and Escape leads to the normal shutdown in its order.
//
// The run is watched from outside: the files the program opens (inotify on data/), the calls
// the fake system and the sound stand-in record, the OpenGL textures, and the release of each
// object (this test program's own operator delete).
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config_dialog.h"
#include "fsound.h"
#include "hwl.h"
#include "os_fake.h"
#include "resources.h"
#include "settings.h"
#include "show_textures.h"
#include "startup.h"
#include "texgen.h"
#include "timeline.h"
#include "../support/gl_context.h"
#include "../support/release_watch.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

// ---------------------------------------------------------------------------------------------
// The dialog's face, replaced: the "user" clicks these controls in turn (the dialog procedure
// itself is the real one). This program links no other face.
namespace {
std::vector<uint32_t> dialogClicks;
}  // namespace

int runConfigDialog() {
  DialogControls controls;
  configDialogInit(controls);
  for (uint32_t id : dialogClicks)
    if (configDialogCommand(controls, id) != DialogOutcome::Stay) break;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Releases, watched through the program's operator delete (release_watch.cpp). Only the objects
// registered while the show runs are noted; nothing here allocates.
namespace {

struct Watched {
  const void* object = nullptr;
  const char* name = nullptr;
  GLuint textures[2] = {0, 0};  // the object's OpenGL textures
};

struct Release {
  const char* name;
  bool texturesGone;    // its textures were deleted by the time the object was
  bool contextCurrent;  // the OpenGL context was still current
  size_t soundCalls;    // calls the sound stand-in had recorded by then
  size_t systemCalls;   // calls the fake system had recorded by then
};

Watched watched[32];
int watchedCount = 0;
Release releases[32];
int releaseCount = 0;
bool watching = false;
std::vector<std::string> soundCalls;

void noteRelease(const void* p) {
  if (!watching || !p) return;
  for (int k = 0; k < watchedCount; ++k) {
    if (watched[k].object != p || releaseCount >= 32) continue;
    bool gone = true;
    for (GLuint t : watched[k].textures) gone = gone && (t == 0 || !glIsTexture(t));
    releases[releaseCount++] = {watched[k].name, gone, fakeos::contextCurrent(), soundCalls.size(),
                                fakeos::calls().size()};
    watched[k].object = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The loading table, written out: every slot with its file, component count and alpha. (The alpha
// pictures' own component counts only choose the format of a texture that is uploaded and deleted
// at once; nothing shows it, so they are not part of what is checked.)
enum class Alpha { None, Own, From };

struct PictureSlot {
  const char* slot;
  kglTexture* (*get)();
  const char* file;
  int components;
  Alpha alpha;
  const char* alphaFile;
};

#define PICTURE(name) #name "Texture", [] { return name##Texture; }, "data/" #name ".hwl"
const PictureSlot kPictureSlots[] = {
    {PICTURE(cloud1), 4, Alpha::Own, nullptr},
    {PICTURE(flare), 3, Alpha::None, nullptr},
    {PICTURE(intro1), 3, Alpha::None, nullptr},
    {PICTURE(intro2), 3, Alpha::None, nullptr},
    {PICTURE(text1), 4, Alpha::Own, nullptr},
    {PICTURE(text2), 4, Alpha::Own, nullptr},
    {PICTURE(text3), 4, Alpha::Own, nullptr},
    {PICTURE(text4), 4, Alpha::Own, nullptr},
    {PICTURE(quilsen1), 4, Alpha::From, "data/quilsen1_alpha.hwl"},
    {PICTURE(quilsen3), 4, Alpha::From, "data/quilsen3_alpha.hwl"},
    {PICTURE(orvin1), 4, Alpha::From, "data/orvin1_alpha.hwl"},
    {PICTURE(quilsen5), 4, Alpha::From, "data/quilsen5_alpha.hwl"},
    {PICTURE(mabre1), 4, Alpha::From, "data/mabre1_alpha.hwl"},
    {PICTURE(quilsen2), 4, Alpha::Own, nullptr},
    {PICTURE(quilsen4), 4, Alpha::Own, nullptr},
    {PICTURE(orvin2), 4, Alpha::Own, nullptr},
    {PICTURE(mabre2), 4, Alpha::Own, nullptr},
    {PICTURE(helikopter), 4, Alpha::From, "data/helikopter_alpha.hwl"},
    {PICTURE(helikopter2), 4, Alpha::Own, nullptr},
};
#undef PICTURE

struct ScriptSlot {
  const char* slot;
  GeneratedTexture* (*get)();
  const char* file;
  int size, components;
  Alpha alpha;
};

#define SCRIPT(name) #name "Texture", [] { return name##Texture; }, "data/" #name ".tex"
const ScriptSlot kScriptSlots[] = {
    {SCRIPT(sinetunnel), 512, 4, Alpha::Own},
    {SCRIPT(greenwobbel), 256, 3, Alpha::None},
    {SCRIPT(redwobbel), 256, 3, Alpha::None},
    {SCRIPT(bluesine), 256, 3, Alpha::None},
};
#undef SCRIPT

// The files in the order they are opened; "|" is a loading frame.
const char kOpeningOrder[] =
    "loading.hwl | | sinetunnel.tex | | | greenwobbel.tex redwobbel.tex bluesine.tex | "
    "cloud1.hwl flare.hwl | intro1.hwl intro2.hwl | text1.hwl text2.hwl text3.hwl text4.hwl | "
    "quilsen1.hwl quilsen1_alpha.hwl quilsen3.hwl quilsen3_alpha.hwl | "
    "orvin1.hwl orvin1_alpha.hwl | quilsen5.hwl quilsen5_alpha.hwl | mabre1.hwl mabre1_alpha.hwl | "
    "quilsen2.hwl quilsen4.hwl orvin2.hwl mabre2.hwl | "
    "helikopter.hwl helikopter_alpha.hwl helikopter2.hwl | ostravel.mp3";

// What shutdown releases, in order: the texture table in reverse loading order, then the objects
// made before it, also in reverse.
const char* const kReleaseOrder[] = {
    "helikopter2Texture", "helikopterTexture", "mabre2Texture",    "orvin2Texture",
    "quilsen4Texture",    "quilsen2Texture",   "mabre1Texture",    "quilsen5Texture",
    "orvin1Texture",      "quilsen3Texture",   "quilsen1Texture",  "text4Texture",
    "text3Texture",       "text2Texture",      "text1Texture",     "intro2Texture",
    "intro1Texture",      "flareTexture",      "cloud1Texture",    "bluesineTexture",
    "redwobbelTexture",   "greenwobbelTexture", "sinetunnelTexture", "lightBeam",
    "particles",          "camera"};

// ---------------------------------------------------------------------------------------------
// The data: every file different from every other. Pictures are 32 x 32 colour gradients whose
// colours depend on the file; scripts fill the result layer with one colour of their own.
std::vector<std::string> pictureFiles() {
  std::vector<std::string> files = {"data/loading.hwl"};
  for (const PictureSlot& s : kPictureSlots) {
    files.push_back(s.file);
    if (s.alphaFile) files.push_back(s.alphaFile);
  }
  return files;
}

void writeData() {
  std::filesystem::create_directory("data");
  const std::vector<std::string> pictures = pictureFiles();
  for (size_t n = 0; n < pictures.size(); ++n) {
    std::vector<uint8_t> rgb(32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        uint8_t* p = &rgb[3 * (y * 32 + x)];
        p[0] = static_cast<uint8_t>(20 + 7 * n + 2 * x);
        p[1] = static_cast<uint8_t>(230 - 5 * n + y);
        p[2] = static_cast<uint8_t>(10 + 6 * n + x + y);
      }
    const HwlPicture picture{32, 32, 3, rgb.data()};
    ASSERT_TRUE(encodeHwlFile(picture, HwlEncodeSettings{}, pictures[n]).ok());
  }
  for (size_t n = 0; n < std::size(kScriptSlots); ++n) {
    commandStore = CommandStore{};
    CommandRecord fill{};
    fill.param[0] = 4;  // colorLayer(4, red, green, blue) on the result layer
    fill.param[1] = 40.0f + 50 * n;
    fill.param[2] = 200.0f - 30 * n;
    fill.param[3] = 90.0f + 40 * n;
    ASSERT_TRUE(addCommand(4, false, 4, fill, -1));
    ASSERT_TRUE(writeTexScript(kScriptSlots[n].file).ok());
  }
  // A fifth of a second of silence as the soundtrack.
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  ASSERT_GE(lame_init_params(lame), 0);
  std::vector<short> pcm(8820, 0);
  std::vector<unsigned char> mp3(65536);
  int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), mp3.data(),
                             static_cast<int>(mp3.size()));
  n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
  lame_close(lame);
  std::ofstream soundtrack("data/ostravel.mp3", std::ios::binary);
  soundtrack.write(reinterpret_cast<char*>(mp3.data()), n);
}

// ---------------------------------------------------------------------------------------------
// The run: files opened (read at each buffer swap, so that the loading frames fall between
// them), the first alpha byte of the first slot at each loading frame, and the moment the show
// starts (the first tick read), when the objects to watch are registered.
int openEvents = -1;
std::string opened, lastOpened;
std::vector<int> sinetunnelAlphaAtFrames;
bool showStarted = false;

void readOpens() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(openEvents, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t k = 0; k < n;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + k);
      k += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
      // A reader may open a file twice in a row (its header, then the whole); that is one load.
      if (e->name == lastOpened) continue;
      lastOpened = e->name;
      opened += lastOpened + " ";
    }
  }
}

void watchCall(const std::string& line) {
  if (showStarted || line.rfind("swapBuffers", 0) != 0) return;
  readOpens();
  opened += "| ";
  lastOpened.clear();
  if (sinetunnelTexture) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, sinetunnelTexture->textureName);
    sinetunnelAlphaAtFrames.push_back(readTexture(GL_BGRA)[3]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  }
}

void watch(const void* object, const char* name, GLuint texture = 0, GLuint second = 0) {
  watched[watchedCount++] = {object, name, {texture, second}};
}

uint32_t showClock() {
  if (!showStarted) {
    showStarted = true;
    readOpens();
    for (const PictureSlot& s : kPictureSlots)
      if (kglTexture* t = s.get()) watch(t, s.slot, t->textureName);
    for (const ScriptSlot& s : kScriptSlots)
      if (GeneratedTexture* t = s.get()) watch(t, s.slot, t->textureName);
    if (lightBeam) {
      watch(lightBeam, "lightBeam", lightBeam->faceTexture->textureName,
            lightBeam->rayTexture->textureName);
    }
    watch(camera, "camera");
    watch(particles, "particles");
    watching = true;
    watchReleases(noteRelease);
  }
  return 0;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watchedCount = releaseCount = 0;
    watching = showStarted = false;
    opened.clear();
    lastOpened.clear();
    sinetunnelAlphaAtFrames.clear();
    soundCalls.clear();
    writeData();
    fakeos::reset();
    fakeos::onCall(watchCall);
    os::setTickSource(showClock);
    fakeos::queueMessage({1, os::WM_KEYDOWN, os::VK_ESCAPE, 0});  // taken by the first frame
    fsoundTrace(&soundCalls);
    openEvents = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(openEvents, 0);
    ASSERT_GE(inotify_add_watch(openEvents, "data", IN_OPEN), 0);
    dialogClicks = {static_cast<uint32_t>(kIdFullscreen), static_cast<uint32_t>(kIdGo)};
  }
  void TearDown() override {
    setLoadingWorkers(-1);
    watchReleases(nullptr);
    watching = false;
    fsoundTrace(nullptr);
    fakeos::reset();
    close(openEvents);
  }

  TempWorkingDir dir;
  TestGlContext gl{64, 64};
};

// The slots as loaded, told from the outside: which file's picture each texture shows, its
// component count, and where its alpha comes from. One line per slot, to compare with the table.
std::map<std::string, std::vector<uint8_t>> decoded;  // every picture file, BGRA with alpha 0

void decodePictures() {
  decoded.clear();
  for (const std::string& f : pictureFiles()) {
    HwlHeader header;
    EXPECT_TRUE(decodeHwl(f, header, decoded[f]).ok()) << f;
  }
}

std::vector<std::string> describeSlots() {
  auto sameColours = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i += 4)
      if (std::memcmp(&a[i], &b[i], 3) != 0) return false;
    return true;
  };
  auto alphaIsBlueOf = [](const std::vector<uint8_t>& texture, const std::vector<uint8_t>& source) {
    if (texture.size() != source.size()) return false;
    for (size_t i = 0; i < texture.size(); i += 4)
      if (texture[i + 3] != source[i]) return false;
    return true;
  };
  auto components = [] {
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    if (format == 3 || format == GL_RGB || format == GL_RGB8) return 3;
    if (format == 4 || format == GL_RGBA || format == GL_RGBA8) return 4;
    return -format;
  };
  auto mipmapped = [] {
    GLint level1 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    return level1 > 0;
  };

  std::vector<std::string> lines;
  for (const PictureSlot& s : kPictureSlots) {
    std::string line = std::string(s.slot) + ":";
    const kglTexture* t = s.get();
    if (!t) {
      lines.push_back(line + " empty");
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, t->textureName);
    const std::vector<uint8_t> pixels = readTexture(GL_BGRA);
    std::string file = "?", alpha = "?";
    for (const auto& [name, picture] : decoded)
      if (sameColours(pixels, picture)) file = name;
    const int n = components();
    if (n == 3) alpha = "none";
    else if (decoded.count(file) && alphaIsBlueOf(pixels, decoded[file])) alpha = "own alpha";
    else
      for (const auto& [name, picture] : decoded)
        if (name != file && alphaIsBlueOf(pixels, picture)) alpha = "alpha from " + name;
    line += " " + file + " " + std::to_string(n) + " " + alpha + (mipmapped() ? "" : " no mipmaps");
    lines.push_back(line);
  }
  for (size_t k = 0; k < std::size(kScriptSlots); ++k) {
    const ScriptSlot& s = kScriptSlots[k];
    std::string line = std::string(s.slot) + ":";
    const GeneratedTexture* t = s.get();
    if (!t) {
      lines.push_back(line + " empty");
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, t->textureName);
    const std::vector<uint8_t> pixels = readTexture(GL_BGRA);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // Which script's colour the texture holds (all its pixels), and its alpha.
    std::string file = "?";
    for (size_t n = 0; n < std::size(kScriptSlots); ++n) {
      const uint8_t colour[3] = {static_cast<uint8_t>(90 + 40 * n),  // blue, green, red
                                 static_cast<uint8_t>(200 - 30 * n),
                                 static_cast<uint8_t>(40 + 50 * n)};
      bool all = true;
      for (size_t i = 0; all && i < pixels.size(); i += 4)
        all = std::memcmp(&pixels[i], colour, 3) == 0;
      if (all) file = kScriptSlots[n].file;
    }
    const int n = components();
    std::string alpha = "?";
    if (n == 3) alpha = "none";
    else if (alphaIsBlueOf(pixels, pixels)) alpha = "own alpha";
    line += " " + file + " " + std::to_string(width) + " " + std::to_string(n) + " " + alpha +
            (mipmapped() ? "" : " no mipmaps");
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> expectedSlots() {
  std::vector<std::string> lines;
  for (const PictureSlot& s : kPictureSlots) {
    const std::string alpha = s.alpha == Alpha::None  ? "none"
                              : s.alpha == Alpha::Own ? "own alpha"
                                                      : std::string("alpha from ") + s.alphaFile;
    lines.push_back(std::string(s.slot) + ": " + s.file + " " + std::to_string(s.components) + " " +
                    alpha);
  }
  for (const ScriptSlot& s : kScriptSlots)
    lines.push_back(std::string(s.slot) + ": " + s.file + " " + std::to_string(s.size) + " " +
                    std::to_string(s.components) + " " +
                    (s.alpha == Alpha::Own ? "own alpha" : "none"));
  return lines;
}

// Runs the program: "returned 0", or how it ended early and what it reported.
std::string runShow() {
  int status = -1;
  const int ended = exitStatusOf([&] { status = runDemo(); });
  if (ended == -1) return "returned " + std::to_string(status);
  std::ifstream report("error.txt", std::ios::binary);
  return "ended with status " + std::to_string(ended) + ": " +
         std::string(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
}

std::vector<std::string> slotsAtShowStart;

uint32_t describingClock() {
  if (!showStarted) slotsAtShowStart = describeSlots();
  return showClock();
}

// The order in which the table reads its files shows on one thread; workers read ahead of it, and
// loading_ahead_test shows that they change no upload and no frame.
TEST_F(StartupTest, LoadsEverySlotFromItsFileInTheOrderOfTheLoadingFrames) {
  setLoadingWorkers(0);
  decodePictures();
  readOpens();  // not the test's own reading
  opened.clear();
  lastOpened.clear();
  os::setTickSource(describingClock);
  EXPECT_EQ(runShow(), "returned 0");
  EXPECT_EQ(slotsAtShowStart, expectedSlots());
  EXPECT_EQ(opened, std::string(kOpeningOrder) + " ");
  // The first slot takes its alpha only after the two frames that follow its load.
  const uint8_t blue = static_cast<uint8_t>(90);
  EXPECT_EQ(sinetunnelAlphaAtFrames.size(), 13u);
  EXPECT_EQ(std::vector<int>(sinetunnelAlphaAtFrames.begin(), sinetunnelAlphaAtFrames.begin() + 3),
            (std::vector<int>{0, 0, blue}));
}

TEST_F(StartupTest, EscapeStopsTheMusicThenReleasesEverythingInOrderThenClosesTheDisplay) {
  EXPECT_EQ(runShow(), "returned 0");
  ASSERT_TRUE(showStarted);
  std::vector<std::string> order;
  for (int k = 0; k < releaseCount; ++k) order.push_back(releases[k].name);
  EXPECT_EQ(order, std::vector<std::string>(std::begin(kReleaseOrder), std::end(kReleaseOrder)));
  ASSERT_GT(releaseCount, 0);

  // The music was stopped before the first release.
  const std::vector<std::string> beforeReleases(
      soundCalls.begin(), soundCalls.begin() + static_cast<long>(releases[0].soundCalls));
  ASSERT_GE(beforeReleases.size(), 2u);
  EXPECT_EQ(beforeReleases[beforeReleases.size() - 2], "FSOUND_Stream_Close");
  EXPECT_EQ(beforeReleases.back(), "FSOUND_Close");
  for (int k = 0; k < releaseCount; ++k) {
    EXPECT_TRUE(releases[k].texturesGone) << releases[k].name;
    EXPECT_TRUE(releases[k].contextCurrent) << releases[k].name;
    EXPECT_EQ(releases[k].soundCalls, soundCalls.size()) << releases[k].name;
  }
  // The display closes after the last release (the window's destruction message posts the quit
  // message), and the system is shut down last.
  const std::vector<std::string>& calls = fakeos::calls();
  const std::vector<std::string> afterReleases(
      calls.begin() + static_cast<long>(releases[releaseCount - 1].systemCalls), calls.end());
  EXPECT_EQ(afterReleases,
            (std::vector<std::string>{"makeCurrent dc=1 context=0", "deleteContext 1",
                                      "releaseDC 1 1", "destroyWindow 1", "postQuitMessage 0",
                                      "quit"}));
  EXPECT_EQ(releases[0].systemCalls, static_cast<size_t>(releases[releaseCount - 1].systemCalls));
}

TEST_F(StartupTest, SixteenBitChoiceAsksForASixteenBitModeAndColourFormat) {
  fakeos::setAvailableMode(800, 600, 16);
  // True Color off; full screen stays on.
  dialogClicks = {static_cast<uint32_t>(kIdTrueColor), static_cast<uint32_t>(kIdGo)};
  EXPECT_EQ(runShow(), "returned 0");
  EXPECT_TRUE(fakeos::called("changeDisplaySettings size=148 fields=0x1c0000 800x600x16 flags=4"));
  EXPECT_TRUE(fakeos::called(
      "choosePixelFormat dc=1 size=40 version=1 flags=0x25 type=0 colour=16 depth=16 "))
      << ::testing::PrintToString(fakeos::calls());
}

}  // namespace
