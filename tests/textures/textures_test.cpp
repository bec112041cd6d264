/*
 * Loads small HWL pictures and a scripted picture as textures, then compares the CPU bytes in
 * pixels with what OpenGL returns. Alpha edits touch only pixels; upload carries them to OpenGL
 * under a new texture name and deletes the old one. The fixture writes a colour and a grey file
 * before each test, so tests can open them by relative name. Bad input is expected to end the run
 * with an exit status, 1 for an unusable picture and 2 for a missing file or script.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "generated_texture.h"
#include "hwl.h"
#include "kgl_texture.h"
#include "os_fake.h"
#include "texgen.h"
#include "../support/gl_context.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// A 16 x 16 picture with a different colour in every pixel.
std::vector<uint8_t> testPicture(int channels) {
  std::vector<uint8_t> rgb(16 * 16 * channels);
  // The cast keeps the low 8 bits. Channel 0 is 3 * i mod 256, and as 3 is odd the 256 pixels get
  // 256 different values, so a shifted or swapped pixel shows up in a comparison.
  for (int i = 0; i < 16 * 16; ++i)
    for (int c = 0; c < channels; ++c) rgb[i * channels + c] = static_cast<uint8_t>(i * (c + 3) + 40 * c);
  return rgb;
}

// The ASSERT leaves only this helper, so after a failure SetUp still goes on to its next step.
void writePicture(const char* name, int channels) {
  const std::vector<uint8_t> rgb = testPicture(channels);
  HwlPicture picture{16, 16, channels, rgb.data()};
  HwlEncodeSettings settings;
  settings.levels = 2;
  settings.grey = channels == 1;
  ASSERT_TRUE(encodeHwlFile(picture, settings, name).ok());
}

class TexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    writePicture("colour.hwl", 3);
    writePicture("grey.hwl", 1);
  }
  // Members are built before SetUp runs and destroyed in reverse order, so gl goes away before
  // dir.
  TempWorkingDir dir;
  TestGlContext gl;
};

TEST_F(TexturesTest, UploadsTheDecodedPixelsByteForByteWithAndWithoutMipmaps) {
  for (bool mipmapped : {false, true}) {
    SCOPED_TRACE(mipmapped ? "mipmapped" : "single level");
    kglTexture texture("colour.hwl", 4, mipmapped);
    ASSERT_EQ(texture.width, 16);
    GLint bound = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, level1 = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), texture.textureName);
    EXPECT_EQ(readTexture(GL_BGRA_EXT), texture.pixels);  // row 0 of the file is t = 0
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    // A level that was never defined reports width 0, which tells the single-level upload from the
    // mipmapped one, where 16 halves to 8.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(minFilter, mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    EXPECT_EQ(magFilter, mipmapped ? GL_NEAREST : GL_LINEAR);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(level1, mipmapped ? 8 : 0);
  }
}

TEST_F(TexturesTest, AlphaWorkShowsAfterUploadUnderAFreshName) {
  kglTexture texture("colour.hwl", 4, true);
  kglTexture mask("grey.hwl", 4, true);
  const uint32_t firstName = texture.textureName;

  // setAlpha changes pixels alone, so the texture read back just below still has alpha 0.
  texture.setAlpha(255);
  glBindTexture(GL_TEXTURE_2D, texture.textureName);
  EXPECT_EQ(readTexture(GL_BGRA_EXT)[3], 0);  // not uploaded yet
  texture.upload();
  texture.upload();
  EXPECT_NE(texture.textureName, firstName);
  // Deleting the replaced name matters because each upload would otherwise leave a texture behind.
  EXPECT_FALSE(glIsTexture(firstName));
  EXPECT_EQ(readTexture(GL_BGRA_EXT)[4 * 255 + 3], 255);

  // Alpha is taken from byte 0, the blue, of the same pixel in the source; in a grey picture that
  // equals red and green.
  texture.copyAlphaFrom(mask);
  texture.upload();
  const std::vector<uint8_t> uploaded = readTexture(GL_BGRA_EXT);
  for (int i : {0, 17, 255}) EXPECT_EQ(uploaded[4 * i + 3], mask.pixels[4 * i]) << "pixel " << i;

  // Source and target may be the same object, which makes each pixel's alpha its own blue.
  texture.copyAlphaFrom(texture);
  for (int i : {0, 255}) EXPECT_EQ(texture.pixels[4 * i + 3], texture.pixels[4 * i]) << "pixel " << i;
}

TEST_F(TexturesTest, GreyPicturesBecomeGreyInAllThreeColours) {
  kglTexture texture("grey.hwl", 3, false);
  // Pixels stay four bytes wide here although the file has one channel and 3 is passed: 16 * 16 *
  // 4 = 1024.
  ASSERT_EQ(texture.pixels.size(), 16u * 16u * 4u);
  for (size_t i = 0; i < texture.pixels.size(); i += 4) {
    EXPECT_EQ(texture.pixels[i], texture.pixels[i + 1]);
    EXPECT_EQ(texture.pixels[i], texture.pixels[i + 2]);
    EXPECT_EQ(texture.pixels[i + 3], 0);
  }
}

TEST_F(TexturesTest, CopyAlphaFromASmallerPictureStopsAtItsLastPixel) {
  kglTexture big("colour.hwl", 4, false);
  kglTexture small("colour.hwl", 4, false);
  // Ten pixels are left, so pixel 9 is the last one copied and pixel 10 must keep the 7 set
  // beforehand.
  small.pixels.resize(4 * 10);
  big.setAlpha(7);
  big.copyAlphaFrom(small);
  EXPECT_EQ(big.pixels[4 * 9 + 3], small.pixels[4 * 9]);
  EXPECT_EQ(big.pixels[4 * 10 + 3], 7);
}

TEST_F(TexturesTest, PicturesThatCannotBeTexturesEndTheRun) {
  std::filesystem::copy_file("colour.hwl", "depth16.hwl");
  {
    // Opening for both input and output keeps the rest of the file, and the inner scope closes the
    // stream so that the changed byte is on disk before the texture reads it.
    std::fstream f("depth16.hwl", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(7);
    f.put(16);  // neither grey nor colour
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(exitStatusOf([] { kglTexture t("depth16.hwl", 4, true); }), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("depth16.hwl"), std::string::npos) << err;
  // Binary mode keeps the carriage returns that the search below expects.
  std::ifstream report("error.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kglTexture\r\nCould not load Texture\r\n"), std::string::npos) << text;

  testing::internal::CaptureStderr();
  EXPECT_EQ(exitStatusOf([] { kglTexture t("missing.hwl", 4, true); }), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.hwl"), std::string::npos);
}

TEST_F(TexturesTest, GeneratedTextureFromAScriptAndItsAlphaSteps) {
  CommandRecord fill{};
  fill.param[0] = 4;  // colorLayer(4, 200, 100, 50)
  fill.param[1] = 200;
  fill.param[2] = 100;
  fill.param[3] = 50;
  // The command store is shared global state; clearing it makes the script hold just the one
  // command added next.
  commandStore = CommandStore{};
  ASSERT_TRUE(addCommand(4, false, 4, fill, -1));
  ASSERT_TRUE(writeTexScript("plain.tex").ok());

  GeneratedTexture texture("plain.tex", 32, 4, true);
  // The script gives red 200, green 100, blue 50, and pixels stores blue first, so the bytes come
  // out reversed with alpha 0.
  const uint8_t expected[4] = {50, 100, 200, 0};
  for (int i : {0, 32 * 32 - 1})
    for (int c = 0; c < 4; ++c) EXPECT_EQ(texture.pixels[4 * i + c], expected[c]);

  // Alpha starts at 255 so that the later value 50 can only come from the copy.
  texture.setAlpha(255);
  texture.copyAlphaFrom(texture);
  const uint32_t firstName = texture.textureName;
  texture.upload();
  EXPECT_FALSE(glIsTexture(firstName));
  const std::vector<uint8_t> uploaded = readTexture(GL_BGRA_EXT);
  EXPECT_EQ(uploaded[4 * (32 * 32 - 1) + 3], 50);  // alpha = own blue, last pixel included
  GLint level1 = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  EXPECT_EQ(level1, 16);

  EXPECT_EQ(exitStatusOf([] { GeneratedTexture t("missing.tex", 32, 3, false); }), 2);
}

}  // namespace
