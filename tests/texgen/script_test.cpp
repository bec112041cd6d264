/*
 * Tests the texture script from end to end: recording commands into the global commandStore,
 * encoding and writing it, and loading a file or memory block into packed pixels. Each test starts
 * from a zeroed store, fills it directly or through addCommand, and turns it into bytes when it
 * needs a script. Loading replays the stored commands on the layers and packs layer 4 into the
 * pixels. The store, the layers and randomSeed are shared globals, so tests that depend on the
 * seed set it themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/file_size_limit.h"
#include "fixtures.h"
#include "texgen.h"

namespace {


class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is global and keeps what the previous test recorded, so it has to be emptied
    // before each test.
    std::memset(&commandStore, 0, sizeof commandStore);
    dir_ = ::testing::TempDir();
  }
  void TearDown() override {
    freeLayers();
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  std::string path(const std::string& name) {
    // The name is noted before the file exists, so TearDown also removes files left by a test that
    // stops early. Removing a name that was never created does no harm.
    files_.push_back(dir_ + "texgen_" + name);
    return files_.back();
  }
  std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = path(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when its path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::vector<uint8_t> storeBytes() {
    // This is a snapshot: later changes to commandStore do not reach bytes already encoded. Five
    // layers of 4404 bytes make up the 22020 bytes of a script.
    std::vector<uint8_t> b(kTexScriptSize);
    encodeCommandStore(commandStore, b.data());
    return b;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(ScriptTest, EmptyScriptIsBlackWithZeroAlpha) {
  const std::string f = writeBytes("empty.tex", std::vector<uint8_t>(kTexScriptSize, 0));
  uint32_t* pixels = nullptr;
  // With true as the last argument the loader allocates the pixels and the caller releases them
  // with free.
  const TexResult r = loadTexScript(pixels, f.c_str(), 16, 8, true);
  ASSERT_TRUE(r.ok()) << r.message;
  for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(pixels[i], 0u);
  std::free(pixels);
  EXPECT_FALSE(layersReady());  // the layers do not outlive the load
}

TEST_F(ScriptTest, ReplayOrderAndPacking) {
  // Layer 0 paints red; layer 4's history copies it in through a combiner on layer 4 and the
  // second layer's generator writes layer 1. Packing: first byte to bits 16-23, third to 0-7.
  commandStore.layer[0].count = 1;
  commandStore.layer[0].ids[0] = 4;
  commandStore.layer[0].records[0] = rec({0, 0x12, 0x34, 0x56});
  commandStore.layer[4].count = 1;
  commandStore.layer[4].ids[0] = 4;
  // The first field names the target layer. Layer 4 is the one that gets packed, so this colour
  // must appear in the pixels and layer 0's must not.
  commandStore.layer[4].records[0] = rec({4, 0xAB, 0xCD, 0xEF});
  const std::string f = writeBytes("pack.tex", storeBytes());
  // Filled with ones beforehand, so the zero alpha checked below must have been written by the
  // load.
  std::vector<uint32_t> buffer(4 * 4, 0xFFFFFFFFu);
  uint32_t* pixels = buffer.data();
  ASSERT_TRUE(loadTexScript(pixels, f.c_str(), 4, 4, false).ok());
  EXPECT_EQ(pixels, buffer.data());
  EXPECT_EQ(buffer[15], 0x00ABCDEFu);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
  EXPECT_EQ(bytes[0], 0xEF);  // blue, green, red, alpha in memory
  EXPECT_EQ(bytes[3], 0x00);
}

TEST_F(ScriptTest, RandomStateCarriesAcrossLoads) {
  // subPlasma with seed 0 continues from wherever the previous load left randomSeed.
  commandStore.layer[4].count = 1;
  commandStore.layer[4].ids[0] = 0;
  // Step 1 with separate channels takes three draws per pixel, so an 8 by 8 load advances the
  // random state by 192 draws and the second load sees other values.
  commandStore.layer[4].records[0] = rec({4, 1, 0, 256, 1});
  const std::vector<uint8_t> script = storeBytes();
  randomSeed = 1;
  uint32_t* a = nullptr;
  uint32_t* b = nullptr;
  ASSERT_TRUE(loadTexScriptFromMemory(a, script.data(), script.size(), "mem", 8, 8, true).ok());
  ASSERT_TRUE(loadTexScriptFromMemory(b, script.data(), script.size(), "mem", 8, 8, true).ok());
  EXPECT_NE(std::memcmp(a, b, 8 * 8 * 4), 0);
  // With a seed in the record both loads agree.
  commandStore.layer[4].records[0] = rec({4, 1, 42, 256, 1});
  const std::vector<uint8_t> seeded = storeBytes();
  // Passing false reuses the buffers allocated by the first two loads, so each is freed just once
  // below.
  ASSERT_TRUE(loadTexScriptFromMemory(a, seeded.data(), seeded.size(), "mem", 8, 8, false).ok());
  ASSERT_TRUE(loadTexScriptFromMemory(b, seeded.data(), seeded.size(), "mem", 8, 8, false).ok());
  EXPECT_EQ(std::memcmp(a, b, 8 * 8 * 4), 0);
  std::free(a);
  std::free(b);
}

TEST_F(ScriptTest, BadFilesAreRefusedWithoutSideEffects) {
  // A store that is not empty lets the comparison below notice a refused load that clears it.
  commandStore.layer[2].count = 3;
  commandStore.layer[2].ids[0] = 33;
  std::vector<uint8_t> longer = storeBytes();
  longer.resize(kTexScriptSize + 100, 0xEE);  // bytes past the script are never read
  const std::string good = writeBytes("long.tex", longer);
  std::vector<uint8_t> bad = storeBytes();
  // A layer has 100 slots, so 101 is the smallest count that is too large. The count is the first
  // field of a layer, which puts layer 1's at byte 4404.
  bad[1 * 4404] = 101;  // layer 1 count 101
  const std::string badCount = writeBytes("count.tex", bad);
  bad[1 * 4404] = 0xFF;
  bad[1 * 4404 + 1] = 0xFF;
  bad[1 * 4404 + 2] = 0xFF;
  bad[1 * 4404 + 3] = 0xFF;  // layer 1 count -1
  const std::string negative = writeBytes("negative.tex", bad);
  const std::string shortFile = writeBytes("short.tex", std::vector<uint8_t>(1000, 0));
  // A script cut short keeps valid counts in what is left; another file has something else there.
  std::vector<uint8_t> cut = storeBytes();
  // 10000 bytes hold layers 0 and 1 whole and the start of layer 2, whose count sits at byte 8808
  // and is still a valid 3.
  cut.resize(10000);
  const std::string cutScript = writeBytes("cut.tex", cut);
  // Setting the top byte of layer 2's count turns 3 into 0x40000003, far above 100, so the same
  // length is now reported as some other kind of file.
  cut[2 * 4404 + 3] = 0x40;
  const std::string cutBadLayer2 = writeBytes("cut2.tex", cut);
  std::vector<uint8_t> picture(21921, 0);
  // Read as a little-endian count, the first four bytes 48 57 4C 00 give 0x004C5748, the 5003080
  // expected in the message. The length is explicit because the literal contains zero bytes.
  std::memcpy(picture.data(), "HWL\x00\x02\x00\x02\x18\x04", 9);
  const std::string notScript = writeBytes("picture.hwl", picture);
  const std::string missing = path("missing.tex");
  // A FIFO would block the open for good (the alarm below ends a run that hangs).
  const std::string fifo = path("fifo.tex");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const struct { std::string file; int size; int code; const char* text; } cases[] = {
      {missing, 8, kTexMissing, "cannot open"},
      {dir_, 8, kTexMissing, "cannot open: is a directory"},
      {fifo, 8, kTexMissing, "cannot open: not a regular file"},
      {"/dev/zero", 8, kTexMissing, "cannot open: not a regular file"},
      {shortFile, 8, kTexShort, "too short: 1000 of 22020 bytes"},
      {cutScript, 8, kTexShort, "too short: 10000 of 22020 bytes"},
      {cutBadLayer2, 8, kTexShort, "not a texture script (10000 of 22020 bytes, and where layer 2's"},
      {notScript, 8, kTexShort, "not a texture script (21921 of 22020 bytes, and where layer 0's command count belongs it holds 5003080)"},
      {badCount, 8, kTexBadCount, "layer 1"},
      {negative, 8, kTexBadCount, "-1"},
      {good, 12, kTexBadSize, "12 x 12"},
      {good, 1, kTexBadSize, "power of two"},
      {good, 8192, kTexBadSize, "power of two"},
  };
  const CommandStore saved = commandStore;
  for (const auto& c : cases) {
    // Set again for each case, so a refused load that draws a number or reseeds is caught in the
    // case that did it.
    randomSeed = 77;
    uint32_t* pixels = nullptr;
    alarm(10);
    const TexResult r = loadTexScript(pixels, c.file.c_str(), c.size, c.size, true);
    // Cancels the timer; otherwise it could end the process during later work.
    alarm(0);
    EXPECT_EQ(r.exitCode, c.code) << c.file;
    EXPECT_NE(r.message.find(c.file), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.text), std::string::npos) << r.message;
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(randomSeed, 77u);
    EXPECT_EQ(std::memcmp(&commandStore, &saved, sizeof saved), 0);
  }
  uint32_t* pixels = nullptr;
  // One byte less than a full script is refused from memory as well, although the block behind it
  // is longer.
  EXPECT_EQ(loadTexScriptFromMemory(pixels, longer.data(), 22019, "mem", 8, 8, true).exitCode, kTexShort);
  // The same file loads at a valid size, so the refusals above came from the size arguments alone.
  const TexResult ok = loadTexScript(pixels, good.c_str(), 8, 8, true);
  EXPECT_TRUE(ok.ok()) << ok.message;
  std::free(pixels);
}

TEST_F(ScriptTest, WriterRoundTrip) {
  ASSERT_TRUE(initLayers(8, 8));
  ASSERT_TRUE(addCommand(0, false, 5, rec({0, 2, 2, 255, 0, 0, 0, 0, 255}), -1));
  ASSERT_TRUE(addCommand(4, false, 10, rec({0, 0, 4, 0.5f, 0.25f}), -1));
  // Slot 50 lies beyond layer 3's count of 0, so the comparison below fails if the writer saves
  // only the slots in use.
  commandStore.layer[3].ids[50] = 99;  // unused slots are written as they are
  const CommandStore recorded = commandStore;
  const std::string f = path("written.tex");
  ASSERT_TRUE(writeTexScript(f.c_str()).ok());
  uint8_t bytes[kTexScriptSize];
  size_t size = 0;
  ASSERT_TRUE(readTexBytes(f.c_str(), bytes, &size).ok());
  EXPECT_EQ(size, kTexScriptSize);
  CommandStore back;
  decodeCommandStore(bytes, back);
  EXPECT_EQ(std::memcmp(&back, &recorded, sizeof back), 0);
  // Little-endian layout: layer 4's count at byte 4 * 4404, its first id right after.
  EXPECT_EQ(bytes[4 * 4404], 1);
  EXPECT_EQ(bytes[4 * 4404 + 4], 10);
  EXPECT_EQ(writeTexScript((dir_ + "no/such/dir.tex").c_str()).exitCode, kTexWriteFailed);
}

// The script is written beside its destination and renamed into place: on a full disk (here: a
// file size limit) the previous script stays as it was and no temporary file is left.
TEST_F(ScriptTest, AFullDiskKeepsThePreviousScript) {
  // mkdtemp replaces the X characters in place, so it needs a writable string. A folder of its own
  // means the listing below sees nothing but this test's files.
  std::string pattern = dir_ + "texgen_full-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::string fresh = (folder / "fresh.tex").string(), old = (folder / "old.tex").string();
  std::ofstream(old) << "old";
  for (const std::string& file : {fresh, old}) {
    TexResult r;
    {
      // The limit is below the 22020 bytes of a script, so the write fails partway. The inner
      // block ends it before the checks run.
      FileSizeLimit full(4096);
      r = writeTexScript(file.c_str());
    }
    EXPECT_EQ(r.exitCode, kTexWriteFailed) << file;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.message.rfind(file + ": cannot write: ", 0), 0u) << r.message;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Neither a partial fresh.tex nor a temporary file may remain after the two failures.
  EXPECT_EQ(names, std::vector<std::string>{"old.tex"});
  std::ifstream in(old);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
  std::filesystem::remove_all(folder);
}

TEST_F(ScriptTest, AppendOverwriteAndUndo) {
  ASSERT_TRUE(initLayers(8, 8));
  LayerHistory& h = commandStore.layer[1];
  // A slot of -1 means append. With false the command is recorded without being run.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(addCommand(1, false, 30, rec({1, 1}), -1));
  EXPECT_EQ(h.count, 5);
  ASSERT_TRUE(addCommand(1, true, 4, rec({1, 200, 100, 50}), -1));  // generator restarts
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(pixelAt(1, 3, 3)[0], 200);  // and ran
  ASSERT_TRUE(addCommand(1, true, 30, rec({1, 1}), 3));  // slot 3 only, nothing runs
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.ids[3], 30);
  EXPECT_EQ(pixelAt(1, 3, 3)[0], 200);
  // Appended at the count, so it lands in slot 1 and not after the entry stored in slot 3.
  // Inverting 200 gives 55.
  ASSERT_TRUE(addCommand(1, true, 30, rec({1, 1}), -1));  // invert runs
  EXPECT_EQ(pixelAt(1, 0, 0)[0], 55);
  ASSERT_TRUE(undoCommand(1, true));  // replay: the colour again
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(pixelAt(1, 0, 0)[0], 200);
  ASSERT_TRUE(undoCommand(1, true));  // last one: black
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(pixelAt(1, 0, 0)[0], 0);
  // Filled with a value other than zero, so the check below shows that undoing an empty history
  // still clears the layer.
  std::memset(layers[1], 9, 8 * 8 * 3);
  ASSERT_TRUE(undoCommand(1, true));  // empty stays empty, layer black
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(pixelAt(1, 7, 7)[2], 0);
  // setCommand fills the slot but leaves the count alone, so an entry beyond the count is stored
  // without becoming part of the history.
  ASSERT_TRUE(setCommand(1, 99, 4, rec({1, 1, 1, 1})));
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.ids[99], 4);
}

TEST_F(ScriptTest, OutsideTheStoreIsRefused) {
  const CommandRecord r = rec({0, 1, 2, 3});
  // Layers run from 0 to 4 and slots from 0 to 99. A slot of -1 is accepted by addCommand as
  // append, but setCommand refuses it because it needs a real slot.
  EXPECT_FALSE(addCommand(5, false, 4, r, -1));
  EXPECT_FALSE(addCommand(-1, false, 4, r, -1));
  EXPECT_FALSE(addCommand(0, false, 4, r, 100));
  EXPECT_FALSE(setCommand(0, 100, 4, r));
  EXPECT_FALSE(setCommand(0, -1, 4, r));
  EXPECT_FALSE(setCommand(5, 0, 4, r));
  EXPECT_FALSE(undoCommand(5, true));
  LayerHistory& h = commandStore.layer[0];
  ASSERT_TRUE(addCommand(0, false, 4, r, -1));
  // The generator above holds slot 0, so these 99 commands fill the history exactly.
  for (int i = 1; i < 100; ++i) ASSERT_TRUE(addCommand(0, false, 30, r, -1));
  EXPECT_EQ(h.count, 100);
  EXPECT_FALSE(addCommand(0, false, 30, r, -1));  // full
  EXPECT_EQ(h.count, 100);
  EXPECT_TRUE(addCommand(0, false, 4, r, -1));  // a generator still restarts it
  EXPECT_EQ(h.count, 1);
  EXPECT_TRUE(undoCommand(0, true));  // no layers allocated: nothing to draw, no crash
}

}  // namespace
