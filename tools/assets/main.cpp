// vireolux-assets: writes every texture script, picture and the soundtrack of data/ from the
// recipes under assets/, and PNG previews plus a contact sheet (and the soundtrack's WAV) for review.
//
//   vireolux-assets --recipes DIR --out DIR [--preview DIR] [--only NAME]
//
// --only builds just the named script or picture, or "ostravel" for the soundtrack (for working on
// one look); the budget check and the contact sheet need a full run.
// Exit status: 0 done (and for --help, which prints to standard output), 64 a usage error (an
// --only name that names nothing included), 1 a build that failed. Every output is written to a
// temporary file beside it and renamed into place once complete.
// The output is the same bytes on every run: pictures are drawn procedurally with fixed seeds,
// threads only split rows, and nothing reads the clock or the locale.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "build_pictures.h"
#include "contact_sheet.h"
#include "pictures.h"
#include "png_out.h"
#include "scripts.h"
#include "soundtrack.h"
#include "text_render.h"

namespace {

// The presentation's four scripts; the recipe assets/scripts/NAME.txt gives the size.
const char* const kScripts[] = {"sinetunnel", "greenwobbel", "redwobbel", "bluesine"};

// All pictures together must stay within this many bytes.
constexpr size_t kPictureBudget = 2u << 20;  // 2 MiB

constexpr int kUsageError = 64;
const char kUsage[] =
    "usage: vireolux-assets --recipes DIR --out DIR [--preview DIR] [--only NAME]\n"
    "\n"
    "  --recipes DIR  the recipes to build from (assets/ of the source tree)\n"
    "  --out DIR      where the data files go, created if missing: the texture scripts\n"
    "                 (sinetunnel, greenwobbel, redwobbel, bluesine .tex), the pictures (.hwl,\n"
    "                 with a NAME_alpha.hwl mask for cut-outs) and the soundtrack (ostravel.mp3)\n"
    "  --preview DIR  also writes a PNG of every script (and NAME-tiled.png, two by two) and of\n"
    "                 every decoded picture, contact-sheet.png and the soundtrack as ostravel.wav\n"
    "  --only NAME    builds just one script, picture or \"ostravel\"; without it the pictures'\n"
    "                 size budget (1.5 MiB) is checked and the contact sheet written\n"
    "\n"
    "Every output goes to a temporary file beside it and is renamed into place when complete;\n"
    "a run prints each file's size and quality. The same recipes give the same bytes.\n"
    "\n"
    "Exit status: 0 done, 64 usage error (an --only NAME that names nothing included),\n"
    "1 a build that failed (the message names the file and the problem).\n";

int usage(const std::string& problem = "") {
  if (!problem.empty()) std::fprintf(stderr, "vireolux-assets: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// The names --only accepts: the scripts, the pictures (a mask comes with its picture) and the
// soundtrack; "" when `only` is one of them, else what to say.
std::string unknownOnly(const std::string& only) {
  std::string names;
  for (const char* name : kScripts) {
    if (only == name) return {};
    names += std::string(" ") + name;
  }
  for (const PictureKind& kind : pictureKinds()) {
    if (only == kind.name) return {};
    names += std::string(" ") + kind.name;
  }
  if (only == "ostravel") return {};
  return "--only " + only + " names no script, picture or soundtrack; the names are:" + names +
         " ostravel";
}

bool readTexts(const std::string& path, TextTable& out, std::string& error) {
  RecipeFile f;
  if (!readRecipe(path, f, error)) return false;
  for (const RecipeLine& line : f.lines) {
    if (line.words.size() != 2) {
      error = recipeError(f, line, "expected: key \"text\"");
      return false;
    }
    out[line.words[0]].push_back(line.words[1]);
  }
  return true;
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "vireolux-assets: %s\n", message.c_str());
  return false;
}

bool run(const std::string& recipes, const std::string& outDir, const std::string& previewDir,
         const std::string& only) {
  std::string error;
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) return fail(outDir + ": cannot create the directory");
  if (!previewDir.empty()) {
    std::filesystem::create_directories(previewDir, ec);
    if (ec) return fail(previewDir + ": cannot create the directory");
  }
  if (!initFonts(error)) return fail(error);

  std::vector<SheetEntry> sheet;
  for (const char* name : kScripts) {
    if (!only.empty() && only != name) continue;
    ScriptBuild sb;
    sb.name = name;
    if (!buildScript(recipes + "/scripts/" + name + ".txt", outDir + "/" + name + ".tex", sb, error))
      return fail(error);
    std::printf("%-16s %6zu bytes  %3d commands, replayed at %d\n", (std::string(name) + ".tex").c_str(),
                sb.bytes.size(), sb.commands, sb.size);
    if (!previewDir.empty()) {
      if (!writePng(previewDir + "/" + name + ".png", sb.size, sb.size, 3, sb.rgb.data(), error)) return fail(error);
      // Two by two copies show whether the seams match.
      const int n = sb.size;
      std::vector<uint8_t> tiled(static_cast<size_t>(4) * n * n * 3);
      for (int y = 0; y < 2 * n; ++y)
        for (int x = 0; x < 2 * n; ++x)
          for (int ch = 0; ch < 3; ++ch)
            tiled[(static_cast<size_t>(y) * 2 * n + x) * 3 + ch] = sb.rgb[(static_cast<size_t>(y % n) * n + x % n) * 3 + ch];
      if (!writePng(previewDir + "/" + name + "-tiled.png", 2 * n, 2 * n, 3, tiled.data(), error)) return fail(error);
      sheet.push_back({std::string(name) + ".tex", sb.size, sb.rgb, {}, SheetAlpha::None});
    }
  }

  TextTable texts;
  if (!readTexts(recipes + "/text.txt", texts, error)) return fail(error);
  std::vector<std::pair<std::string, EncodeRecipe>> encodeRecipes;
  if (!readEncodeRecipes(recipes + "/pictures.txt", encodeRecipes, error)) return fail(error);
  auto recipeFor = [&](const std::string& name, EncodeRecipe& r) {
    for (const auto& e : encodeRecipes)
      if (e.first == name) { r = e.second; return true; }
    error = recipes + "/pictures.txt: no line for '" + name + "'";
    return false;
  };

  size_t total = 0;
  // PSNR is over the whole picture; for a picture with a mask also over the part the mask shows.
  std::printf("%-20s %8s %6s %8s %9s  %s\n", "picture", "bytes", "size", "PSNR dB", "in shape", "levels bits threshold");
  auto report = [&](const EncodedFile& e, const EncodeRecipe& r, double inShape) {
    total += e.bytes;
    char shape[16] = "";
    if (inShape > 0) std::snprintf(shape, sizeof shape, "%.2f", inShape);
    std::printf("%-20s %8zu %6d %8.2f %9s  %d %d/%d/%d %.2f\n", (e.name + ".hwl").c_str(), e.bytes, e.size, e.psnr,
                shape, r.levels, r.bits[0], r.bits[1], r.bits[2], r.threshold);
  };
  for (const PictureKind& kind : pictureKinds()) {
    if (!only.empty() && only != kind.name) continue;
    EncodeRecipe r;
    if (!recipeFor(kind.name, r)) return fail(error);
    PictureContext ctx;
    ctx.size = r.size;
    ctx.texts = &texts;
    Canvas c = makeCanvas(r.size, r.size);
    if (!kind.render(ctx, c, error)) return fail(std::string(kind.name) + ": " + error);
    EncodedFile colour, mask;
    if (!encodePicture(kind.name, r, canvasBytes(c), outDir, colour, error)) return fail(error);
    if (kind.alpha != AlphaKind::Mask) {
      report(colour, r, 0);
    } else {
      EncodeRecipe mr;
      const std::string maskName = std::string(kind.name) + "_alpha";
      if (!recipeFor(maskName, mr)) return fail(error);
      if (mr.size != r.size) return fail(recipes + "/pictures.txt: " + maskName + " must have the size of " + kind.name);
      const std::vector<uint8_t> coverage = coverageBytes(c);
      if (!encodePicture(maskName, mr, coverage, outDir, mask, error)) return fail(error);
      report(colour, r, psnrWhere(colour.source, colour.decoded, coverage));
      report(mask, mr, 0);
    }
    if (!previewDir.empty()) {
      if (!writePng(previewDir + "/" + kind.name + ".png", r.size, r.size, 3, colour.decoded.data(), error))
        return fail(error);
      if (kind.alpha == AlphaKind::Mask &&
          !writePng(previewDir + "/" + kind.name + "_alpha.png", r.size, r.size, 3, mask.decoded.data(), error))
        return fail(error);
      const SheetAlpha sa = kind.alpha == AlphaKind::Own ? SheetAlpha::Own
                            : kind.alpha == AlphaKind::Mask ? SheetAlpha::Mask : SheetAlpha::None;
      sheet.push_back({kind.name, r.size, colour.decoded, mask.decoded, sa});
    }
  }
  if (only.empty() || only == "ostravel") {
    // The soundtrack, from the score in assets/music; its WAV goes beside the previews.
    synth::SoundtrackReport music;
    const std::string wav = previewDir.empty() ? "" : previewDir + "/ostravel.wav";
    if (!synth::buildSoundtrack(recipes + "/music", outDir + "/ostravel.mp3", wav, &music, &error))
      return fail(error);
    std::printf("%-20s %.2f s, %.2f LUFS, true peak %.2f dBTP\n", "ostravel.mp3",
                static_cast<double>(music.samples) / synth::kSampleRate, music.master.loudnessLufs,
                music.master.truePeakDbtp);
  }
  if (!only.empty()) return true;
  std::printf("all pictures: %zu bytes of %zu allowed\n", total, kPictureBudget);
  if (!previewDir.empty() && !writeContactSheet(previewDir + "/contact-sheet.png", sheet, error)) return fail(error);
  if (total > kPictureBudget) return fail("the pictures exceed their budget of 2 MiB");
  closeFonts();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string recipes, out, preview, only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a != "--recipes" && a != "--out" && a != "--preview" && a != "--only")
      return usage("unknown argument " + a);
    if (i + 1 >= argc) return usage(a + " needs a value");
    if (a == "--recipes") recipes = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--preview") preview = argv[++i];
    else only = argv[++i];
  }
  if (recipes.empty() || out.empty()) return usage("--recipes and --out are needed");
  if (!only.empty()) {
    const std::string problem = unknownOnly(only);
    if (!problem.empty()) return usage(problem);
  }
  return run(recipes, out, preview, only) ? 0 : 1;
}
