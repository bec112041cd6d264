/*
 * Compares the text line made from a command id and its record with an exact string, covering
 * number formatting, saturation and the ids that give a single space.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures.h"
#include "text.h"

TEST(CommandText, Lines) {
  // Fractions drop toward zero and 0.999 is still false. The mandelBrot row prints extents: 1 -
  // (-2) = 3.
  const struct { int id; CommandRecord r; const char* line; } cases[] = {
      {4, rec({2, 255, 128, 0}), "colorLayer(2,255,128,0);"},
      {0, rec({0, 32, 7, 256, 1}), "subPlasma(0,32,7,256,true);"},
      {0, rec({0, 32, 7, 256, 0.999f}), "subPlasma(0,32,7,256,false);"},
      {4, rec({-3.7f, 2.9f, 1e20f, std::nanf("")}), "colorLayer(-3,2,2147483647,0);"},
      {3, rec({1, 0.5f}), "particle(1,0.5);"},
      {3, rec({1, 0.05f}), "particle(1,0.0500000007450581);"},
      {7, rec({4, -2, -1.5f, 1, 1.5f}), "mandelBrot(4,-2,3,-1.5,3,16);"},
      {42, rec({0, 1, 2, 8, -8}), "mapDistort(0,1,2,8,-8);"},
      {33, rec({3, 3}), "blurLayer(3,3);"},
      {9, rec({1, 2}), " "},
      {-1, rec({}), " "},
      {52, rec({}), " "},
  };
  for (const auto& c : cases) EXPECT_EQ(commandText(c.id, c.r), c.line);
}
