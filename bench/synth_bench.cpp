// The soundtrack's build time by stage: compiling the score, rendering and mastering it, and the
// whole build with the MP3 encoding. The asset build must stay well under a minute.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "score.h"
#include "soundtrack.h"

namespace {

void compileScore(benchmark::State& state) {
  for (auto _ : state) {
    synth::Score score;
    std::string error;
    if (!synth::loadScore(VIREOLUX_SCORE_DIR, &score, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(score.events.size());
  }
}
BENCHMARK(compileScore)->Unit(benchmark::kMillisecond);

void renderAndMaster(benchmark::State& state) {
  for (auto _ : state) {
    synth::RenderedSoundtrack out;
    std::string error;
    if (!synth::renderSoundtrack(VIREOLUX_SCORE_DIR, &out, &error)) state.SkipWithError(error.c_str());
    state.counters["render_s"] = out.report.renderSeconds;
    state.counters["master_s"] = out.report.masterSeconds;
  }
}
BENCHMARK(renderAndMaster)->Unit(benchmark::kSecond)->Iterations(1);

void wholeBuild(benchmark::State& state) {
  const std::string mp3 = "bench_synth.mp3";
  for (auto _ : state) {
    std::string error;
    if (!synth::buildSoundtrack(VIREOLUX_SCORE_DIR, mp3, "", &error)) state.SkipWithError(error.c_str());
  }
  std::remove(mp3.c_str());
}
BENCHMARK(wholeBuild)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
