#include "show_textures.h"

#include <iterator>
#include <type_traits>

#include "check.h"
#include "resources.h"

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

template <typename Texture>
void takeAlpha(Texture* texture, const ShowTexture& row) {
  if (row.alpha == AlphaRule::None) return;
  if constexpr (std::is_same_v<Texture, kglTexture>) {
    if (row.alpha == AlphaRule::FromFile) {
      kglTexture* mask = new kglTexture(row.alphaFile, row.alphaComponents, true);
      texture->setAlpha(255);
      texture->copyAlphaFrom(*mask);
      texture->upload();
      delete mask;
      return;
    }
  }
  texture->setAlpha(255);
  texture->copyAlphaFrom(*texture);
  texture->upload();
}

bool alphaIsLate(const ShowTexture& row) { return row.framesBeforeAlpha[0] != 0; }

}  // namespace

void makeShowTexture(const ShowTexture& row) {
  VX_ASSERT(row.script ? *row.script == nullptr : *row.picture == nullptr,
            "a texture slot is filled twice without a release between");
  if (row.script) *row.script = new GeneratedTexture(row.file, row.size, row.components, true);
  else *row.picture = new kglTexture(row.file, row.components, true);
  if (!alphaIsLate(row)) takeShowTextureAlpha(row);
}

void takeShowTextureAlpha(const ShowTexture& row) {
  if (row.script) takeAlpha(*row.script, row);
  else takeAlpha(*row.picture, row);
}

void releaseShowTexture(const ShowTexture& row) {
  if (row.script) {
    delete *row.script;
    *row.script = nullptr;
  } else {
    delete *row.picture;
    *row.picture = nullptr;
  }
}
