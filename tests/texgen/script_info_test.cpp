// What `texgen info` says about fields the dispatcher cannot take as they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.h"
#include "script_info.h"

namespace {

std::vector<std::string> problemsOf(int32_t id, const CommandRecord& record) {
  static CommandStore store;
  std::memset(&store, 0, sizeof store);
  store.layer[0].count = 1;
  store.layer[0].ids[0] = id;
  store.layer[0].records[0] = record;
  return findProblems(store);
}

// Only ints saturate, and -2^31 itself does not; reals, NaN and infinities included, are passed
// on as they are; a layer field that is no number names no layer.
TEST(ScriptInfo, ReportsEachFieldAsTheDispatcherTakesIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = INFINITY;
  const float belowMin = std::nextafter(-2147483648.0f, -INFINITY);
  const struct {
    int32_t id;
    CommandRecord record;
    std::vector<std::string> says;
  } cases[] = {
      {4, rec({0, -2147483648.0f, 2147483520.0f, 0}), {}},
      {4, rec({0, belowMin, 2147483648.0f, nan}),
       {"layer 0 slot 0: colorLayer argument 2 is -2147483904 (saturated to -2147483648)",
        "layer 0 slot 0: colorLayer argument 3 is 2147483648 (saturated to 2147483647)",
        "layer 0 slot 0: colorLayer argument 4 is nan (taken as 0)"}},
      {4, rec({nan, 1, 2, 3}),
       {"layer 0 slot 0: colorLayer argument 1 names layer nan, not a layer from 0 to 4 (skipped)"}},
      {4, rec({1e20f, 1, 2, 3}),
       {"layer 0 slot 0: colorLayer argument 1 names layer 1.00000002e+20, not a layer from "
        "0 to 4 (skipped)"}},
      {1, rec({0, nan, -inf, 2.5f}),
       {"layer 0 slot 0: sinePlasma argument 2 is nan (a real, passed on as it is)",
        "layer 0 slot 0: sinePlasma argument 3 is -inf (a real, passed on as it is)"}},
      {7, rec({0, -3e38f, 0, 3e38f, 1}),
       {"layer 0 slot 0: mandelBrot argument 3 is inf (the difference of fields 3 and 1, a real, "
        "passed on as it is)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(problemsOf(c.id, c.record), c.says);
}

}  // namespace
