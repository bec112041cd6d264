// Reloading the show's textures from a copy of the built data folder that the tests change: the
// textures are read back from GL and compared, and a failed reload must leave the ones in use as
// they were, end nothing and write no report.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "resources.h"
#include "show_fixture.h"
#include "show_reload.h"
#include "show_textures.h"
#include "../support/test_exit.h"

#ifndef GL_BGRA
// Some GL/gl.h headers stop at OpenGL 1.1, which lacks this name; the value is the standard one.
#define GL_BGRA 0x80E1
#endif

namespace fs = std::filesystem;

namespace {

// Reads through the row's slot at each call, so after a reload it gives whatever texture the slot
// holds then. A row without a script must have a loaded picture.
uint32_t nameOf(const ShowTexture& row) {
  return row.script ? (*row.script)->textureName : (*row.picture)->textureName;
}

// Reads level 0 only, so a difference confined to smaller mipmap levels goes unnoticed. A 256x256
// texture gives 262144 bytes, one without an image gives none. The texture stays bound afterwards.
std::vector<uint8_t> textureBytes(uint32_t name) {
  glBindTexture(GL_TEXTURE_2D, name);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
  // Rows of four-byte pixels need no padding at alignments up to 4, but a leftover 8 would pad odd
  // widths and write past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
  return bytes;
}

// What the show draws with: each slot's texture name and the bytes GL holds for it.
struct InUse {
  // Both vectors follow the order of kShowTextures, so one index serves them and the table.
  std::vector<uint32_t> names;
  std::vector<std::vector<uint8_t>> bytes;
};

InUse texturesInUse() {
  InUse use;
  for (const ShowTexture& row : kShowTextures) {
    use.names.push_back(nameOf(row));
    use.bytes.push_back(textureBytes(nameOf(row)));
  }
  return use;
}

// Texture names alive in the context (GL hands out small names).
int liveTextures() {
  // glIsTexture is false for a name that was generated but never bound, so such a name is not
  // counted, nor is one from 4096 up.
  int live = 0;
  for (GLuint name = 1; name < 4096; ++name) live += glIsTexture(name) ? 1 : 0;
  return live;
}

// Gives -1 for a file not in the table, so callers check the result before using it as an index.
int rowOf(const char* file) {
  for (int k = 0; k < kShowTextureCount; ++k)
    if (std::string(kShowTextures[k].file) == file) return k;
  return -1;
}

class ReloadTest : public testing::Test {
 protected:
  // One show serves the whole suite, so a test inherits the textures and data files the one before
  // it left; each must restore what it changes.
  static void SetUpTestSuite() { show = std::make_unique<ShowFixture>(64, 48, DataFolder::Copied); }
  static void TearDownTestSuite() { show.reset(); }
  void SetUp() override { setProcessExit(throwProcessEnded); }  // an attempt to end shows as a throw
  void TearDown() override { setProcessExit(nullptr); }

  // The data file as the build made it.
  static void putBack(const std::string& file) {
    // DATA_DIR is set by now, or the fixture's constructor would have thrown. Only the file name
    // is kept: data/intro1.hwl is copied from intro1.hwl in that folder. This also restores a file
    // that was removed.
    fs::copy_file(fs::path(std::getenv("DATA_DIR")) / fs::path(file).filename(), file,
                  fs::copy_options::overwrite_existing);
  }

  static std::unique_ptr<ShowFixture> show;
};
std::unique_ptr<ShowFixture> ReloadTest::show;

TEST_F(ReloadTest, UnchangedFolderGivesTheSameTextures) {
  const InUse before = texturesInUse();
  const int live = liveTextures();
  // Starts non-empty to show that a successful reload clears it.
  std::string error = "stale";
  ASSERT_TRUE(reloadShowTextures(error)) << error;
  EXPECT_EQ(error, "");
  const InUse after = texturesInUse();
  for (int k = 0; k < kShowTextureCount; ++k) {
    SCOPED_TRACE(kShowTextures[k].file);
    // Only the bytes are compared: a successful reload may put its textures under new names.
    EXPECT_EQ(after.bytes[k], before.bytes[k]);
    EXPECT_FALSE(after.bytes[k].empty());
  }
  EXPECT_EQ(liveTextures(), live) << "the old textures are released, and nothing else is left";
}

TEST_F(ReloadTest, ReplacedPictureShowsInItsTexture) {
  const int intro1 = rowOf("data/intro1.hwl"), intro2 = rowOf("data/intro2.hwl");
  ASSERT_GE(intro1, 0);
  ASSERT_GE(intro2, 0);
  const InUse before = texturesInUse();
  // If the two pictures were alike, the comparison after the reload would pass even when nothing
  // had been reloaded.
  ASSERT_NE(before.bytes[intro1], before.bytes[intro2]);

  fs::copy_file("data/intro2.hwl", "data/intro1.hwl", fs::copy_options::overwrite_existing);
  std::string error;
  // Not an ASSERT, which would return before the file is put back.
  EXPECT_TRUE(reloadShowTextures(error)) << error;
  putBack("data/intro1.hwl");
  const InUse after = texturesInUse();
  EXPECT_EQ(after.bytes[intro1], before.bytes[intro2]);
  for (int k = 0; k < kShowTextureCount; ++k) {
    if (k == intro1) continue;
    EXPECT_EQ(after.bytes[k], before.bytes[k]) << kShowTextures[k].file;
  }

  // Brings the original picture back into the shared show for the tests that follow.
  ASSERT_TRUE(reloadShowTextures(error)) << error;
  EXPECT_EQ(texturesInUse().bytes[intro1], before.bytes[intro1]);
}

struct Breakage {
  const char* what;
  const char* file;
  void (*apply)(const char* file);
};

// Each entry damages just the one file it names, since that is all putBack restores after it.
const Breakage kBreakages[] = {
    {"a picture cut short", "data/flare.hwl",
     [](const char* file) { fs::resize_file(file, fs::file_size(file) / 2); }},
    {"a script that is not one", "data/redwobbel.tex",
     [](const char* file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a texture script\n"; }},
    {"the last row's alpha picture missing", "data/helikopter_alpha.hwl", [](const char* file) { fs::remove(file); }},
    {"an empty picture", "data/intro1.hwl", [](const char* file) { std::ofstream(file, std::ios::trunc); }},
};

TEST_F(ReloadTest, FailedReloadKeepsTheTexturesInUse) {
  for (const Breakage& b : kBreakages) {
    SCOPED_TRACE(b.what);
    const InUse before = texturesInUse();
    const int live = liveTextures();
    b.apply(b.file);
    std::string error;
    // Starts true so that a throw, which skips the assignment, also fails the check below.
    bool reloaded = true;
    try {
      reloaded = reloadShowTextures(error);
    } catch (const ProcessEnded& ended) {
      ADD_FAILURE() << "the reload tried to end the process with status " << ended.status;
    }
    putBack(b.file);
    EXPECT_FALSE(reloaded);
    // The message must name the damaged file itself: for the missing mask that is
    // helikopter_alpha.hwl, not the picture it belongs to.
    EXPECT_NE(error.find(fs::path(b.file).filename().string()), std::string::npos) << error;
    const InUse after = texturesInUse();
    // Equal bytes alone would also pass if the slots had been switched to fresh copies; equal
    // names rule that out.
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(liveTextures(), live) << "textures made before the failure are left over";
    EXPECT_FALSE(fs::exists("error.txt"));
  }
  std::string error;
  EXPECT_TRUE(reloadShowTextures(error)) << "the folder put back reloads: " << error;
}

}  // namespace
