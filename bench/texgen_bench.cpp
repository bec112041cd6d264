// Texture generator speed: every operation through runCommand on 256 x 256 and 512 x 512 layers,
// and whole-script replay. Rates are pixels of one layer per second ("Mpixel/s" counter).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "texgen.h"

namespace {

CommandRecord rec(std::initializer_list<float> values) {
  CommandRecord r{};
  int i = 0;
  for (float v : values) r.param[i++] = v;
  return r;
}

// Typical arguments of each operation: sources 0 (and 2), destination 1, so the input stays
// the same from one iteration to the next.
CommandRecord typicalRecord(int id) {
  switch (id) {
    case 0: return rec({1, 32, 7, 256, 1});
    case 1: return rec({1, 0.05f, 0.07f, 256});
    case 2: return rec({1, 64, 9, 255, 160, 6, 1});
    case 3: return rec({1, 1.0f});
    case 4: return rec({1, 10, 20, 30});
    case 5: return rec({1, 32, 32, 255, 0, 0, 0, 0, 255});
    case 6: return rec({1, 3, 12, 1});
    case 7: return rec({1, -2.0f, -1.5f, 1.0f, 1.5f});
    case 8: return rec({1, 3, 90});
    case 20: return rec({0, 1, 1.2f, 0.8f, 0.5f});
    case 21: return rec({0, 1, 1.5f, 0.8f, 1.1f});
    case 22: return rec({0, 1, 20, -30, 5});
    case 23: return rec({0, 1, 30, 0.1f, -10});
    case 24: return rec({0, 1, 1, 2, 3});
    case 32: return rec({0, 1, 3});
    case 37: return rec({0, 1, 4});
    case 38: return rec({0, 1, 32});
    case 40: return rec({0, 1, 0.05f, 8, 0.07f, 6});
    case 41: return rec({0, 1, 2.0f, 200});
    case 42: return rec({0, 2, 1, 16, 16});
    case 44: return rec({0, 1, 5, 3});
    case 45: return rec({0, 1, 17, 33});
    case 46: return rec({0, 1, 1});
    case 47: return rec({0, 1, 32});
    default: break;
  }
  if (id >= 10 && id <= 17) return rec({0, 2, 1, 0.6f, 0.5f});
  return rec({0, 1});  // the two-layer filters and colour operations
}

void fillSources(int size) {
  initLayers(size, size);
  runCommand(0, rec({0, 16, 3, 256, 1}));
  runCommand(2, rec({2, 64, 5, 255, 170, 6, 1}));
}

// Operations whose cost depends on their arguments, once more with the arguments the show's
// scripts give them (the map distortion's small offsets keep its reads near each pixel).
struct Variant {
  const char* name;
  int id;
  CommandRecord record;
};
const Variant kShowVariants[] = {
    {"op/mapDistort(show)", 42, rec({0, 2, 1, 0.1f, 0.1f})},
};

void operation(benchmark::State& state, int id, CommandRecord r) {
  const int size = static_cast<int>(state.range(0));
  fillSources(size);
  for (auto _ : state) {
    runCommand(id, r);
    benchmark::DoNotOptimize(layers[1][0]);
  }
  const double pixels = static_cast<double>(size) * size;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
  state.counters["Mpixel/s"] =
      benchmark::Counter(state.iterations() * pixels / 1e6, benchmark::Counter::kIsRate);
  freeLayers();
}

// A script shaped like the presentation's: noise and plasma layers, filters, distortions and
// colour work, combined into layer 4.
std::vector<uint8_t> sampleScript() {
  std::memset(&commandStore, 0, sizeof commandStore);
  auto add = [](int layer, int id, CommandRecord r) { addCommand(layer, false, id, r, -1); };
  add(0, 2, rec({0, 64, 11, 255, 150, 6, 0}));
  add(0, 33, rec({0, 0}));
  add(0, 31, rec({0, 0}));
  add(1, 1, rec({1, 0.05f, 0.03f, 256}));
  add(1, 40, rec({1, 1, 0.04f, 12, 0.03f, 9}));
  add(1, 21, rec({1, 1, 1, 1.2f, 0.9f}));
  add(2, 0, rec({2, 32, 5, 256, 1}));
  add(2, 47, rec({2, 2, 40}));
  add(3, 3, rec({3, 1.1f}));
  add(3, 41, rec({3, 3, 1.5f, 128}));
  add(4, 10, rec({0, 1, 4, 0.6f, 0.6f}));
  add(4, 11, rec({4, 2, 4, 1.5f, 1.0f}));
  add(4, 14, rec({4, 3, 4, 1, 1}));
  add(4, 26, rec({4, 4}));
  std::vector<uint8_t> bytes(kTexScriptSize);
  encodeCommandStore(commandStore, bytes.data());
  return bytes;
}

void scriptReplay(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<uint8_t> script = sampleScript();
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  uint32_t* out = pixels.data();
  for (auto _ : state) {
    if (!loadTexScriptFromMemory(out, script.data(), script.size(), "bench", size, size, false).ok())
      state.SkipWithError("script refused");
    benchmark::DoNotOptimize(pixels[0]);
  }
}

const bool registered = [] {
  for (const Operation& op : kOperations)
    benchmark::RegisterBenchmark((std::string("op/") + op.name).c_str(), operation, op.id, typicalRecord(op.id))
        ->Arg(256)
        ->Arg(512)
        ->Unit(benchmark::kMillisecond);
  for (const Variant& v : kShowVariants)
    benchmark::RegisterBenchmark(v.name, operation, v.id, v.record)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("script/replay", scriptReplay)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
