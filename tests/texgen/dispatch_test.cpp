#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "dispatch.h"
#include "layers.h"

TEST(Dispatch, TableCoversTheListedIds) {
  std::set<int> ids;
  std::set<std::string> names;
  for (const Operation& op : kOperations) {
    ids.insert(op.id);
    names.insert(op.name);
    EXPECT_EQ(findOperation(op.id), &op);
    EXPECT_GE(op.argCount, 2);
    EXPECT_LE(op.argCount, 9);
  }
  EXPECT_EQ(ids.size(), 46u);
  EXPECT_EQ(names.size(), 46u);
  for (int id : {-1, 9, 18, 19, 27, 28, 29, 52, 1000}) EXPECT_EQ(findOperation(id), nullptr) << id;
}

TEST(Dispatch, ArgumentConversions) {
  const Operation* subPlasma = findOperation(0);
  Arg a[9];
  const struct { float field; int asInt; bool asFlag; } cases[] = {
      {3.99f, 3, false}, {-0.5f, 0, false}, {-2.9f, -2, false}, {1.0f, 1, true},
      {0.999f, 0, false}, {2.0f, 2, false}, {std::nanf(""), 0, false}, {1e20f, INT32_MAX, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(convertArguments(*subPlasma, rec({0, c.field, 0, 0, c.field}), a));
    EXPECT_EQ(a[1].i, c.asInt) << c.field;
    EXPECT_EQ(a[4].b, c.asFlag) << c.field;
  }
  // mandelBrot receives left, right - left, top, bottom - top and the fixed bailout.
  ASSERT_TRUE(convertArguments(*findOperation(7), rec({1, -2.0f, -1.5f, 1.0f, 1.25f}), a));
  EXPECT_EQ(a[0].i, 1);
  EXPECT_EQ(a[1].f, -2.0f);
  EXPECT_EQ(a[2].f, 3.0f);
  EXPECT_EQ(a[3].f, -1.5f);
  EXPECT_EQ(a[4].f, 2.75f);
  EXPECT_EQ(a[5].f, 16.0f);
}

TEST(Dispatch, SkipsUnknownIdsAndBadLayers) {
  ASSERT_TRUE(initLayers(8, 8));
  for (int l = 0; l < kLayerCount; ++l) std::memset(layers[l], 17 * (l + 1), 8 * 8 * 3);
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
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(runCommand(4, rec({4.7f, 1, 2, 3})));            // 4.7 names layer 4
  EXPECT_EQ(pixelAt(4, 7, 7)[2], 3);
  freeLayers();
  EXPECT_FALSE(runCommand(4, rec({0, 1, 2, 3})));  // no layers: nothing to run on
}
