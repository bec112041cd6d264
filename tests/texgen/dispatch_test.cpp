/*
 * Checks the path from a command id and a record of floats, through the operation table and the
 * argument conversion, to the call of a layer operation. An independent list of rows states what
 * each id should be: one test compares names and argument sources with it, and another runs each
 * record both through runCommand and through a direct call, then compares the layers and the
 * random state. The remaining tests pin the conversion of single fields and the commands that must
 * be refused. Layers and random seed are global, so tests that run commands allocate the layers,
 * reset them where runs are compared, and free them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "colour.h"
#include "combiners.h"
#include "dispatch.h"
#include "distortions.h"
#include "filters.h"
#include "fixtures.h"
#include "generators.h"
#include "layers.h"

namespace {

// The operation table written out: id, name, where each argument comes from (L layer, I int,
// R real, F flag, followed by the field; D3-1 the real p3 - p1; B the fixed bailout), a direct
// call of the operation with the arguments in that order, and a record whose fields all differ.
struct Row {
  // The id is stored in the row and not implied by its position, since the ids have gaps such as
  // 9, 18 and 19.
  int id;
  const char* name;
  const char* arguments;
  void (*call)(const float* p);
  std::vector<float> record;
};

int I(float f) { return static_cast<int>(f); }  // the records hold whole numbers where ints go
// Only exactly 1 counts as true; 0.999 and 2 are both false, as the conversion test below also
// expects.
bool F(float f) { return f == 1.0f; }

// The name string and the called function normally come from the same token, so they cannot drift
// apart. The call expression must use p, the parameter of the lambda, and the lambda captures
// nothing so that it converts to a plain function pointer. The record comes last because its
// commas need the variadic part.
#define ROW(id, name, arguments, call, ...) {id, #name, arguments, [](const float* p) { call; }, {__VA_ARGS__}}
// The three layers and the two weights all differ, so exchanging any two of them changes what the
// call does.
#define COMBINER(id, name) \
  ROW(id, name, "L0 L1 L2 R3 R4", name(I(p[0]), I(p[1]), I(p[2]), p[3], p[4]), 1, 3, 0, 0.75f, 0.5f)
#define FILTER(id, name) ROW(id, name, "L0 L1", name(I(p[0]), I(p[1])), 2, 1)

// A new operation needs a row here and a new total in the first test. The direct call of
// mandelBrot has its differences worked out by hand: 0.75 - (-2.0) = 2.75 and 1.5 - (-1.25) =
// 2.75.
const Row kRows[] = {
    ROW(0, subPlasma, "L0 I1 I2 I3 F4", subPlasma(I(p[0]), I(p[1]), I(p[2]), I(p[3]), F(p[4])), 2, 4, 7, 100, 1),
    ROW(1, sinePlasma, "L0 R1 R2 R3", sinePlasma(I(p[0]), p[1], p[2], p[3]), 3, 2.5f, 1.5f, 200.5f),
    ROW(2, perlinNoise, "L0 I1 I2 I3 I4 I5 F6",
        perlinNoise(I(p[0]), I(p[1]), I(p[2]), I(p[3]), I(p[4]), I(p[5]), F(p[6])), 1, 4, 9, 120, 50, 3, 1),
    ROW(3, particle, "L0 R1", particle(I(p[0]), p[1]), 4, 1.5f),
    ROW(4, colorLayer, "L0 I1 I2 I3", colorLayer(I(p[0]), I(p[1]), I(p[2]), I(p[3])), 2, 10, 20, 30),
    ROW(5, checkerBoardLayer, "L0 I1 I2 I3 I4 I5 I6 I7 I8",
        checkerBoardLayer(I(p[0]), I(p[1]), I(p[2]), I(p[3]), I(p[4]), I(p[5]), I(p[6]), I(p[7]), I(p[8])),
        3, 2, 4, 10, 20, 30, 200, 150, 100),
    ROW(6, blobsLayer, "L0 I1 I2 F3", blobsLayer(I(p[0]), I(p[1]), I(p[2]), F(p[3])), 1, 5, 6, 1),
    ROW(7, mandelBrot, "L0 R1 D3-1 R2 D4-2 B", mandelBrot(I(p[0]), p[1], 2.75f, p[2], 2.75f, 16.0f), 2, -2.0f,
        -1.25f, 0.75f, 1.5f),
    ROW(8, cellMachine, "L0 I1 I2", cellMachine(I(p[0]), I(p[1]), I(p[2])), 4, 3, 90),
    COMBINER(10, addLayers),
    COMBINER(11, mulLayers),
    COMBINER(12, randCombineLayers),
    COMBINER(13, minCombineLayers),
    COMBINER(14, maxCombineLayers),
    COMBINER(15, xorLayers),
    COMBINER(16, orLayers),
    COMBINER(17, andLayers),
    ROW(20, scaleLayerRGB, "L0 L1 R2 R3 R4", scaleLayerRGB(I(p[0]), I(p[1]), p[2], p[3], p[4]), 1, 2, 0.5f, 1.5f, 0.75f),
    ROW(21, scaleLayerHSV, "L0 L1 R2 R3 R4", scaleLayerHSV(I(p[0]), I(p[1]), p[2], p[3], p[4]), 1, 2, 0.5f, 1.5f, 0.75f),
    ROW(22, adjustLayerRGB, "L0 L1 I2 I3 I4", adjustLayerRGB(I(p[0]), I(p[1]), I(p[2]), I(p[3]), I(p[4])), 3, 0, 10,
        -20, 30),
    ROW(23, adjustLayerHSV, "L0 L1 R2 R3 R4", adjustLayerHSV(I(p[0]), I(p[1]), p[2], p[3], p[4]), 3, 0, 30.5f, 0.25f,
        -0.125f),
    ROW(24, sineLayerRGB, "L0 L1 R2 R3 R4", sineLayerRGB(I(p[0]), I(p[1]), p[2], p[3], p[4]), 1, 4, 1.5f, 2.5f, 3.5f),
    FILTER(25, equalizeRGB),
    FILTER(26, stretchRGB),
    FILTER(30, invertLayer),
    FILTER(31, embossLayer),
    ROW(32, woodLayer, "L0 L1 I2", woodLayer(I(p[0]), I(p[1]), I(p[2])), 2, 1, 3),
    FILTER(33, blurLayer),
    FILTER(34, sharpenLayer),
    FILTER(35, edgeHLayer),
    FILTER(36, edgeVLayer),
    ROW(37, motionBlur, "L0 L1 I2", motionBlur(I(p[0]), I(p[1]), I(p[2])), 2, 1, 3),
    ROW(38, makeTilable, "L0 L1 I2", makeTilable(I(p[0]), I(p[1]), I(p[2])), 2, 1, 4),
    FILTER(39, medianLayer),
    ROW(40, sineDistort, "L0 L1 R2 R3 R4 R5", sineDistort(I(p[0]), I(p[1]), p[2], p[3], p[4], p[5]), 1, 2, 1.5f, 3.5f,
        2.5f, 1.25f),
    ROW(41, twirlLayer, "L0 L1 R2 R3", twirlLayer(I(p[0]), I(p[1]), p[2], p[3]), 1, 2, 1.5f, 6.5f),
    ROW(42, mapDistort, "L0 L1 L2 R3 R4", mapDistort(I(p[0]), I(p[1]), I(p[2]), p[3], p[4]), 1, 3, 2, 4.5f, 2.5f),
    FILTER(43, tileLayer),
    ROW(44, noiseDistort, "L0 L1 I2 I3", noiseDistort(I(p[0]), I(p[1]), I(p[2]), I(p[3])), 1, 2, 7, 3),
    ROW(45, moveDistort, "L0 L1 I2 I3", moveDistort(I(p[0]), I(p[1]), I(p[2]), I(p[3])), 1, 2, 3, 5),
    ROW(46, kaleidLayer, "L0 L1 I2", kaleidLayer(I(p[0]), I(p[1]), I(p[2])), 1, 2, 1),
    ROW(47, tunnelDistort, "L0 L1 R2", tunnelDistort(I(p[0]), I(p[1]), p[2]), 1, 2, 2.5f),
    FILTER(48, sculptureLayer),
    FILTER(49, logPolLayer),
    FILTER(50, erodeLayer),
    FILTER(51, dilateLayer),
};
#undef ROW
#undef COMBINER
#undef FILTER

// Rebuilds the notation of the rows from the table's own specs, so a mismatch prints as two
// readable strings. For mandelBrot the result should be "L0 R1 D3-1 R2 D4-2 B".
std::string argumentsOf(const Operation& op) {
  std::string out;
  for (int n = 0; n < op.argCount; ++n) {
    const ArgSpec& a = op.args[n];
    if (n) out += " ";
    switch (a.kind) {
      case ArgKind::Layer: out += "L" + std::to_string(a.field); break;
      case ArgKind::Int: out += "I" + std::to_string(a.field); break;
      case ArgKind::Real: out += "R" + std::to_string(a.field); break;
      case ArgKind::Flag: out += "F" + std::to_string(a.field); break;
      case ArgKind::RealDiff: out += "D" + std::to_string(a.field) + "-" + std::to_string(a.other); break;
      case ArgKind::Bailout: out += "B"; break;
    }
  }
  return out;
}

}  // namespace

TEST(Dispatch, EveryIdHasItsNameAndArgumentsAndNothingElseRuns) {
  std::set<int> listed;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.id);
    listed.insert(row.id);
    const Operation* op = findOperation(row.id);
    // This has to be the fatal form, because the next lines dereference op.
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->name, row.name);
    EXPECT_EQ(argumentsOf(*op), row.arguments);
  }
  // A set drops duplicates, so an id entered twice in the rows makes this count fall short.
  EXPECT_EQ(listed.size(), 46u);
  // The range covers the gaps between the groups of ids as well as the values just outside both
  // ends.
  for (int id = -1; id <= 60; ++id) {
    if (!listed.count(id)) {
      EXPECT_EQ(findOperation(id), nullptr) << id;
    }
  }
  EXPECT_EQ(findOperation(1000), nullptr);
}

// runCommand against the operation called directly with the record's fields in the listed order,
// on the same layers and the same random state; the layers are random, so a swapped source and
// destination or two swapped numbers give a different picture.
TEST(Dispatch, RunCommandCallsEachOperationWithItsArgumentsInOrder) {
  ASSERT_TRUE(initLayers(16, 16));
  for (int l = 0; l < kLayerCount; ++l) fillRandom(l, 100 + l);
  std::vector<Bytes> start;
  for (int l = 0; l < kLayerCount; ++l) start.push_back(snapshot(l));
  // Joins all layers, not just the destination, so a write to a wrong layer shows up as well.
  auto everything = [] {
    Bytes all;
    for (int l = 0; l < kLayerCount; ++l) {
      const Bytes b = snapshot(l);
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  };
  // Must run before both the dispatched and the direct call: each overwrites layers, and
  // operations that draw random numbers depend on the seed.
  auto reset = [&] {
    for (int l = 0; l < kLayerCount; ++l) restore(l, start[l]);
    randomSeed = 12345;
  };
  reset();
  const Bytes before = everything();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Fields beyond the row's own stay zero, so an operation that read one of them would get a
    // defined value.
    CommandRecord record{};
    for (size_t k = 0; k < row.record.size(); ++k) record.param[k] = row.record[k];
    reset();
    ASSERT_TRUE(runCommand(row.id, record));
    const Bytes dispatched = everything();
    const uint32_t seedAfter = randomSeed;
    reset();
    row.call(record.param);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of whole layers.
    EXPECT_TRUE(dispatched == everything());
    EXPECT_EQ(seedAfter, randomSeed);
    EXPECT_FALSE(dispatched == before) << "the command changed nothing: the comparison shows nothing";
  }
  freeLayers();
}

TEST(Dispatch, ArgumentConversions) {
  const Operation* subPlasma = findOperation(0);
  // Nine slots are enough for the longest argument list, that of checkerBoardLayer.
  Arg a[9];
  // Ints truncate toward zero, so -2.9 gives -2 and not -3; NaN becomes 0 and 1e20 saturates.
  const struct { float field; int asInt; bool asFlag; } cases[] = {
      {3.99f, 3, false}, {-0.5f, 0, false}, {-2.9f, -2, false}, {1.0f, 1, true},
      {0.999f, 0, false}, {2.0f, 2, false}, {std::nanf(""), 0, false}, {1e20f, INT32_MAX, false},
  };
  for (const auto& c : cases) {
    // The arguments of subPlasma are L0 I1 I2 I3 F4, so the same field value is read as an int in
    // slot 1 and as a flag in slot 4.
    ASSERT_TRUE(convertArguments(*subPlasma, rec({0, c.field, 0, 0, c.field}), a));
    EXPECT_EQ(a[1].i, c.asInt) << c.field;
    EXPECT_EQ(a[4].b, c.asFlag) << c.field;
  }
  // mandelBrot receives left, right - left, top, bottom - top and the fixed bailout.
  ASSERT_TRUE(convertArguments(*findOperation(7), rec({1, -2.0f, -1.5f, 1.0f, 1.25f}), a));
  EXPECT_EQ(a[0].i, 1);
  EXPECT_EQ(a[1].f, -2.0f);
  // Slots follow the parameters of the operation, not the fields: slot 2 is field 3 minus field 1,
  // 1.0 - (-2.0) = 3.0. These values are exact in binary, so plain equality holds.
  EXPECT_EQ(a[2].f, 3.0f);
  EXPECT_EQ(a[3].f, -1.5f);
  EXPECT_EQ(a[4].f, 2.75f);
  EXPECT_EQ(a[5].f, 16.0f);
}

TEST(Dispatch, SkipsUnknownIdsAndBadLayers) {
  ASSERT_TRUE(initLayers(8, 8));
  // Each layer gets its own uniform value, 17 for layer 0 and 34 for layer 1, so a copy from one
  // layer to another would be noticed too.
  for (int l = 0; l < kLayerCount; ++l) std::memset(layers[l], 17 * (l + 1), 8 * 8 * 3);
  // Hides the fixture function of the same name within this test and returns all layers at once.
  auto snapshot = [] {
    std::vector<uint8_t> all;
    for (int l = 0; l < kLayerCount; ++l) all.insert(all.end(), layers[l], layers[l] + 8 * 8 * 3);
    return all;
  };
  const auto before = snapshot();
  EXPECT_FALSE(runCommand(9, rec({0, 255, 255, 255})));
  EXPECT_FALSE(runCommand(-1, rec({0, 255, 255, 255})));
  EXPECT_FALSE(runCommand(4, rec({5, 255, 255, 255})));       // scratch is not a command layer
  EXPECT_FALSE(runCommand(4, rec({-1, 255, 255, 255})));
  EXPECT_FALSE(runCommand(10, rec({0, 1, 7, 1, 1})));         // destination 7
  EXPECT_FALSE(runCommand(42, rec({0, 1e10f, 2, 1, 1})));     // map layer saturates to INT32_MAX
  // A layer field that is no number names no layer (truncation alone would make NaN layer 0).
  EXPECT_FALSE(runCommand(4, rec({std::nanf(""), 255, 255, 255})));
  EXPECT_FALSE(runCommand(10, rec({0, 1, -std::nanf(""), 1, 1})));
  EXPECT_FALSE(runCommand(4, rec({-INFINITY, 255, 255, 255})));
  // One comparison covers all the refused commands above: none may have written to a layer, even
  // partly, before returning false.
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(runCommand(4, rec({4.7f, 1, 2, 3})));            // 4.7 names layer 4
  // Reads the last channel of the last pixel of the 8 x 8 layer, so the fill must have reached the
  // end. It has to come before the layers are freed.
  EXPECT_EQ(pixelAt(4, 7, 7)[2], 3);
  freeLayers();
  EXPECT_FALSE(runCommand(4, rec({0, 1, 2, 3})));  // no layers: nothing to run on
}
