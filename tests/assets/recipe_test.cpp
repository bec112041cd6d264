// Damaged or unsafe recipes: the builder stops with a message that names the file and the line,
// and writes no script that would replay differently from how it was recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "run_builder.h"

namespace {

struct BadScript {
  const char* label;
  const char* recipe;
  const char* message;  // expected part of the builder's output
};

const BadScript kBadScripts[] = {
    {"unknown operation", "size 256\nhistory 0\nswirlLayer 0 0\n", "greenwobbel.txt:3: unknown operation"},
    {"wrong value count", "size 256\nhistory 0\nsubPlasma 0 32 5 256\n", "greenwobbel.txt:3: subPlasma takes 5 values"},
    {"not a number", "size 256\nhistory 0\nsinePlasma 0 x 1 256\n", "greenwobbel.txt:3: value 2 ('x') is not a number"},
    {"flag spelled as number", "size 256\nhistory 0\nsubPlasma 0 32 5 256 1\n", "value 5 is a flag"},
    {"layer out of range", "size 256\nhistory 0\ninvertLayer 0 7\n", "greenwobbel.txt:3: a layer number outside 0..4"},
    {"seed 0 continues an earlier sequence", "size 256\nhistory 0\nsubPlasma 0 32 0 256 true\n",
     "greenwobbel.txt:3: seed 0 would continue"},
    {"generator after other commands", "size 256\nhistory 0\ncolorLayer 0 1 2 3\ninvertLayer 0 0\ncolorLayer 0 4 5 6\n",
     "greenwobbel.txt:5: a generator must come first"},
    {"size not a power of two", "size 300\nhistory 0\ncolorLayer 0 1 2 3\n", "greenwobbel.txt:1: size needs one power of two"},
    {"histories out of order", "size 256\nhistory 2\ncolorLayer 2 1 2 3\nhistory 1\n", "greenwobbel.txt:4: history needs"},
    {"unterminated quote", "size 256\nhistory 0 \"x\n", "greenwobbel.txt:2: unterminated quote"},
};

class Recipe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("recipes");
    fs::copy(VIREOLUX_RECIPES_DIR, dir_ / "assets", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void write(const std::string& relative, const std::string& text) {
    std::ofstream(dir_ / "assets" / relative, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(Recipe, BadScriptsAreRefusedWithFileAndLine) {
  for (const BadScript& c : kBadScripts) {
    SCOPED_TRACE(c.label);
    write("scripts/greenwobbel.txt", c.recipe);
    const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "greenwobbel");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "greenwobbel.tex"));
  }
}

// A recipe that is not a regular file is refused at once: a FIFO would block the build for good.
TEST_F(Recipe, ARecipeMustBeARegularFile) {
  const fs::path recipe = dir_ / "assets" / "scripts" / "greenwobbel.txt";
  fs::remove(recipe);
  ASSERT_EQ(mkfifo(recipe.c_str(), 0600), 0);
  const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "greenwobbel");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("greenwobbel.txt: cannot open the recipe: not a regular file"), std::string::npos)
      << r.output;
}

TEST_F(Recipe, OnlyANameThatExists) {
  const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "greenwobble");
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.output.find("--only greenwobble names no script, picture or soundtrack"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" greenwobbel "), std::string::npos) << "the names are listed: " << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// Every output is written beside its destination and renamed into place: on a full disk (a file
// size limit for the builder) no script, picture or preview is left behind cut short, nor any
// temporary file, and a file that was there stays as it was.
TEST_F(Recipe, AFullDiskLeavesNoPartialFile) {
  fs::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out" / "flare.hwl") << "old";
  const struct {
    const char* only;
    const char* shell;  // dash counts the limit in blocks of 512 bytes
  } cases[] = {
      {"flare", "ulimit -f 8; trap '' XFSZ; "},          // 4 KiB: the picture does not fit
      {"sinetunnel", "ulimit -f 128; trap '' XFSZ; "},  // 64 KiB: the script fits, its preview not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.only);
    const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", c.only, dir_ / "preview", c.shell);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"flare.hwl", "sinetunnel.tex"}));
  EXPECT_EQ(readFile(dir_ / "out" / "flare.hwl"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(fs::file_size(dir_ / "out" / "sinetunnel.tex"), 22020u);
  for (const auto& entry : fs::directory_iterator(dir_ / "preview"))
    ADD_FAILURE() << "left in the previews: " << entry.path();
}

TEST_F(Recipe, ValidScriptIsSavedAsAWholeCommandStore) {
  write("scripts/greenwobbel.txt",
        "size 256\nhistory 0\nsubPlasma 0 32 5 256 true   # comment\nhistory 4\nsineDistort 0 4 2tau/256 8 1tau/256 8\n");
  const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "greenwobbel");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(fs::file_size(dir_ / "out" / "greenwobbel.tex"), 22020u);
}

TEST_F(Recipe, BadPictureSettingsAreRefused) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"flare 256 8 8 8 8 0.5\n", "levels L must be 0..16 with the size a multiple of 2^(L+1)"},
      {"flare 200 4 8 8 8 0.5\n", "size must be a power of two"},
      {"flare 256 4 9 8 8 0.5\n", "value bits must be 1..8"},
      {"flare 256 4 8 8 8 -1\n", "threshold must be a number of at least 0"},
      {"flare 256 4 8 8\n", "expected: name size levels bitsY bitsU bitsV threshold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    write("pictures.txt", c.line);
    const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "flare");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("pictures.txt:1: " + std::string(c.message)), std::string::npos) << r.output;
  }
}

TEST_F(Recipe, MissingPictureLineIsNamed) {
  write("pictures.txt", "cloud1 256 4 8 8 8 0.5\n");
  const BuilderRun r = runBuilder(dir_ / "assets", dir_ / "out", "flare");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("pictures.txt: no line for 'flare'"), std::string::npos) << r.output;
}

}  // namespace
