// Reloading reads every file first, on the loading workers as the start does, and touches nothing
// of the show until all of them have read well: the readers return their failures as results
// (decodePicture, replayScript), so the textures' own constructors, which end the run on a bad
// file, only ever see good ones here. The start-up's paths to FatalError and ioFailure stay as
// they are.
#include "show_reload.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "generator_state.h"
#include "profile.h"
#include "show_textures.h"
#include "texture_workers.h"

namespace {

// One row's files, read.
struct RowFiles {
  ReplayedScript script;
  DecodedPicture picture;
  DecodedPicture mask;  // FromFile rows
};

// What is wrong with a picture read for a texture, in words that name the file; empty when nothing.
std::string problemOf(const DecodedPicture& picture, const char* file) {
  if (!picture.result.ok()) return picture.result.message;
  if (!picture.usable()) return std::string(file) + ": the picture has no pixels";
  return {};
}

// `message` about `file` (a name under data/), with the file named where the maker keeps it. The
// tools run the show in a working folder of their own whose data/ is a link to the data folder they
// were given (work_folder.h); a name through the link would point the maker at a folder that does
// not exist for them. Without a link (the show's own data/) the message stays as it is.
std::string withRealFolder(const std::string& message, const char* file) {
  constexpr char kData[] = "data/";
  const size_t fileLength = std::strlen(file);
  if (std::strncmp(file, kData, sizeof kData - 1) != 0 || message.compare(0, fileLength, file) != 0)
    return message;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::read_symlink("data", ec);
  if (ec) return message;
  return (folder / (file + sizeof kData - 1)).string() + message.substr(fileLength);
}

// Reads every row's files in table order (the scripts' order is part of their pictures). Stops at
// the first that fails and says why in `error`.
bool readAll(std::vector<RowFiles>& rows, std::string& error) {
  std::vector<TextureJob> jobs;
  std::vector<size_t> rowJob(kShowTextureCount), maskJob(kShowTextureCount);
  for (int k = 0; k < kShowTextureCount; ++k) {
    const ShowTexture& row = kShowTextures[k];
    rowJob[k] = jobs.size();
    jobs.push_back({row.script ? TextureJob::Script : TextureJob::Picture, row.file, row.size});
    if (row.alpha == AlphaRule::FromFile) {
      maskJob[k] = jobs.size();
      jobs.push_back({TextureJob::Picture, row.alphaFile, 0});
    }
  }
  TextureWorkers workers(jobs, hardwareWorkerCount());
  const bool ahead = workers.running();
  auto picture = [&](size_t job) {
    return ahead ? workers.takePicture(job) : decodePicture(jobs[job].file);
  };
  for (int k = 0; k < kShowTextureCount; ++k) {
    const ShowTexture& row = kShowTextures[k];
    RowFiles& files = rows[k];
    const char* file = row.file;
    if (row.script) {
      files.script = ahead ? workers.takeScript(rowJob[k]) : replayScript(row.file, row.size);
      error = files.script.result.ok() ? "" : files.script.result.message;
    } else {
      files.picture = picture(rowJob[k]);
      error = problemOf(files.picture, row.file);
      if (error.empty() && row.alpha == AlphaRule::FromFile) {
        file = row.alphaFile;
        files.mask = picture(maskJob[k]);
        error = problemOf(files.mask, row.alphaFile);
      }
    }
    if (!error.empty()) {
      error = withRealFolder(error, file);
      return false;  // the workers stop as they go out of scope
    }
  }
  return true;
}

// The textures made from files that read well, with their alphas, outside the slots.
struct Made {
  std::unique_ptr<GeneratedTexture> script;
  std::unique_ptr<kglTexture> picture;
};

Made make(const ShowTexture& row, RowFiles& files) {
  Made made;
  if (row.script) {
    made.script = std::make_unique<GeneratedTexture>(std::move(files.script), row.size, row.components, true);
    takeAlphaInto(row, *made.script);
  } else {
    made.picture = std::make_unique<kglTexture>(row.file, std::move(files.picture), row.components, true);
    std::unique_ptr<kglTexture> mask;
    if (row.alpha == AlphaRule::FromFile)
      mask = std::make_unique<kglTexture>(row.alphaFile, std::move(files.mask), row.alphaComponents, true);
    takeAlphaInto(row, *made.picture, mask.get());
  }
  return made;
}

}  // namespace

bool reloadShowTextures(std::string& error) {
  // The replays run on from the seed the start's first replay had, as they did then; the
  // generator is left as the start left it, and so is the load profile the benchmark reports.
  const uint32_t seed = randomSeed;
  const auto store = std::make_unique<CommandStore>(commandStore);
  const LoadProfile profile = loadProfile;
  randomSeed = firstScriptSeed();
  std::vector<RowFiles> rows(kShowTextureCount);
  const bool read = readAll(rows, error);
  randomSeed = seed;
  commandStore = *store;
  if (!read) {
    loadProfile = profile;
    return false;
  }

  std::vector<Made> made;
  made.reserve(kShowTextureCount);
  for (int k = 0; k < kShowTextureCount; ++k) made.push_back(make(kShowTextures[k], rows[k]));
  for (int k = 0; k < kShowTextureCount; ++k) {
    const ShowTexture& row = kShowTextures[k];
    if (row.script) {
      delete *row.script;
      *row.script = made[k].script.release();
    } else {
      delete *row.picture;
      *row.picture = made[k].picture.release();
    }
  }
  loadProfile = profile;
  error.clear();
  return true;
}
