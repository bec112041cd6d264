#include "show_textures.h"

#include <iterator>
#include <memory>
#include <vector>

#include "check.h"
#include "generator_state.h"
#include "profile.h"
#include "resources.h"
#include "texture_workers.h"

namespace {

#define PICTURE(name) &name##Texture, nullptr, "data/" #name ".hwl", 0
#define SCRIPT(name) nullptr, &name##Texture, "data/" #name ".tex"

// In loading order. The table is bound to a reference of the declared size, so a missing or extra
// row does not compile (a sized array would fill a missing row with zeros).
const ShowTexture kRows[] = {
    {SCRIPT(sinetunnel), 512, 4, AlphaRule::Own, nullptr, 0, {0.23, 0.27}, 0.3},
    {SCRIPT(greenwobbel), 256, 3, AlphaRule::None, nullptr, 0, {}, 0},
    {SCRIPT(redwobbel), 256, 3, AlphaRule::None, nullptr, 0, {}, 0},
    {SCRIPT(bluesine), 256, 3, AlphaRule::None, nullptr, 0, {}, 0.4},
    {PICTURE(cloud1), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(flare), 3, AlphaRule::None, nullptr, 0, {}, 0.5},
    {PICTURE(intro1), 3, AlphaRule::None, nullptr, 0, {}, 0},
    {PICTURE(intro2), 3, AlphaRule::None, nullptr, 0, {}, 0.6},
    {PICTURE(text1), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(text2), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(text3), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(text4), 4, AlphaRule::Own, nullptr, 0, {}, 0.7},
    {PICTURE(quilsen1), 4, AlphaRule::FromFile, "data/quilsen1_alpha.hwl", 3, {}, 0},
    {PICTURE(quilsen3), 4, AlphaRule::FromFile, "data/quilsen3_alpha.hwl", 3, {}, 0.725},
    {PICTURE(orvin1), 4, AlphaRule::FromFile, "data/orvin1_alpha.hwl", 3, {}, 0.75},
    {PICTURE(quilsen5), 4, AlphaRule::FromFile, "data/quilsen5_alpha.hwl", 3, {}, 0.775},
    {PICTURE(mabre1), 4, AlphaRule::FromFile, "data/mabre1_alpha.hwl", 3, {}, 0.8},
    {PICTURE(quilsen2), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(quilsen4), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(orvin2), 4, AlphaRule::Own, nullptr, 0, {}, 0},
    {PICTURE(mabre2), 4, AlphaRule::Own, nullptr, 0, {}, 0.9},
    {PICTURE(helikopter), 4, AlphaRule::FromFile, "data/helikopter_alpha.hwl", 4, {}, 0},
    {PICTURE(helikopter2), 4, AlphaRule::Own, nullptr, 0, {}, 0},
};
static_assert(std::size(kRows) == kShowTextureCount, "a row for every texture slot");

#undef PICTURE
#undef SCRIPT

}  // namespace

const ShowTexture (&kShowTextures)[kShowTextureCount] = kRows;

namespace {

// Loading ahead: from the table's first row on, workers decode the pictures and replay the scripts
// of every row while this thread uploads, takes alphas and draws the loading frames. Each result is
// taken here in table order, so the textures, their uploads and every failure come exactly as if
// all were made here one after another; a failure stops and joins the workers before it ends the
// run. A row made out of that order is made here, as is everything when workers is 0.
int workersWanted = -1;

struct Ahead {
  std::unique_ptr<TextureWorkers> workers;
  size_t rowJob[kShowTextureCount] = {};    // the row's picture or script
  size_t alphaJob[kShowTextureCount] = {};  // its alpha picture (FromFile rows)
  int nextRow = 0;                          // the row expected next
  size_t jobs = 0, taken = 0;
};
Ahead ahead;

void stopAhead() {
  if (ahead.workers) ahead.workers->stop();
  ahead.workers.reset();
}

void startAhead() {
  stopAhead();
  std::vector<TextureJob> jobs;
  for (int k = 0; k < kShowTextureCount; ++k) {
    const ShowTexture& row = kRows[k];
    ahead.rowJob[k] = jobs.size();
    if (row.script) jobs.push_back({TextureJob::Script, row.file, row.size});
    else jobs.push_back({TextureJob::Picture, row.file, 0});
    if (row.alpha == AlphaRule::FromFile) {
      ahead.alphaJob[k] = jobs.size();
      jobs.push_back({TextureJob::Picture, row.alphaFile, 0});
    }
  }
  ahead.jobs = jobs.size();
  ahead.taken = 0;
  ahead.nextRow = 0;
  const int count = workersWanted < 0 ? hardwareWorkerCount() : workersWanted;
  ahead.workers = std::make_unique<TextureWorkers>(std::move(jobs), count);
  loadProfile.workers = ahead.workers->threads();
  if (!ahead.workers->running()) {
    ahead.workers.reset();  // no thread to be had: everything on this one, as without workers
    loadProfile.workers = 0;
  }
}

// Every result taken, or one that ends the run: the workers are not needed any more.
void afterTake(bool endsTheRun) {
  if (endsTheRun || ++ahead.taken == ahead.jobs) stopAhead();
}

kglTexture* picture(const char* file, size_t job, int components) {
  if (!ahead.workers) return new kglTexture(file, components, true);
  DecodedPicture decoded = ahead.workers->takePicture(job);
  afterTake(!decoded.usable());
  return new kglTexture(file, std::move(decoded), components, true);
}

GeneratedTexture* script(const ShowTexture& row, size_t job) {
  if (!ahead.workers) return new GeneratedTexture(row.file, row.size, row.components, true);
  ReplayedScript replayed = ahead.workers->takeScript(job);
  afterTake(!replayed.result.ok());
  return new GeneratedTexture(std::move(replayed), row.size, row.components, true);
}

// The row's place in the table, or -1 for a row of some other table.
int rowIndex(const ShowTexture& row) {
  for (int k = 0; k < kShowTextureCount; ++k)
    if (&kRows[k] == &row) return k;
  return -1;
}

template <typename Texture>
void setOwnAlpha(Texture& texture) {
  texture.setAlpha(255);
  texture.copyAlphaFrom(texture);
  texture.upload();
}

uint32_t seedAtFirstScript = 0;

bool alphaIsLate(const ShowTexture& row) { return row.framesBeforeAlpha[0] != 0; }


}  // namespace

void takeAlphaInto(const ShowTexture& row, GeneratedTexture& texture) {
  if (row.alpha != AlphaRule::None) setOwnAlpha(texture);
}

void takeAlphaInto(const ShowTexture& row, kglTexture& texture, const kglTexture* mask) {
  if (row.alpha == AlphaRule::None) return;
  if (row.alpha == AlphaRule::Own) {
    setOwnAlpha(texture);
    return;
  }
  VX_ASSERT(mask != nullptr, "a row whose alpha comes from a file needs that file's picture");
  if (!mask) return;
  texture.setAlpha(255);
  texture.copyAlphaFrom(*mask);
  texture.upload();
}

uint32_t firstScriptSeed() { return seedAtFirstScript; }

void setLoadingWorkers(int count) {
  stopAhead();
  workersWanted = count;
}

void makeShowTexture(const ShowTexture& row) {
  VX_ASSERT(row.script ? *row.script == nullptr : *row.picture == nullptr,
            "a texture slot is filled twice without a release between");
  const int k = rowIndex(row);
  if (k == 0) seedAtFirstScript = randomSeed;  // before a worker replays anything
  if (k == 0 && workersWanted != 0) startAhead();
  else if (ahead.workers && (k < 0 || k != ahead.nextRow)) stopAhead();
  ahead.nextRow = k + 1;
  const size_t job = k < 0 ? 0 : ahead.rowJob[k];
  if (row.script) *row.script = script(row, job);
  else *row.picture = picture(row.file, job, row.components);
  if (!alphaIsLate(row)) takeShowTextureAlpha(row);
}

void takeShowTextureAlpha(const ShowTexture& row) {
  if (row.script) {
    takeAlphaInto(row, **row.script);
  } else if (row.alpha == AlphaRule::FromFile) {
    const int k = rowIndex(row);
    kglTexture* mask = picture(row.alphaFile, k < 0 ? 0 : ahead.alphaJob[k], row.alphaComponents);
    takeAlphaInto(row, **row.picture, mask);
    delete mask;
  } else {
    takeAlphaInto(row, **row.picture, nullptr);
  }
}

void releaseShowTexture(const ShowTexture& row) {
  stopAhead();
  if (row.script) {
    delete *row.script;
    *row.script = nullptr;
  } else {
    delete *row.picture;
    *row.picture = nullptr;
  }
}
