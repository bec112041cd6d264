// The pictures of data/: how each one gets its alpha, and the renderer that draws it. Renderers
// are split by family (titles, texts, glows, quilsen, orvin, mabre, helicopter).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"

enum class AlphaKind {
  None,   // colour only
  Own,    // blue is the opacity: the renderer composes blue from coverage
  Mask,   // coverage goes into a separate NAME_alpha picture, blue = opacity
};

// Lines of text from the text recipe, by key ("title", "text2", ...).
using TextTable = std::map<std::string, std::vector<std::string>>;

struct PictureContext {
  int size = 256;
  const TextTable* texts = nullptr;
  // The text lines under `key`; an error names the recipe when there are none.
  const std::vector<std::string>* lines(const std::string& key, std::string& error) const;
};

// Draws the picture into c (already sized). For AlphaKind::Mask the coverage plane is the mask.
using PictureRenderer = bool (*)(const PictureContext& ctx, Canvas& c, std::string& error);

struct PictureKind {
  const char* name;
  AlphaKind alpha;
  PictureRenderer render;
};

// Every picture the presentation loads, in loading order.
const std::vector<PictureKind>& pictureKinds();

// Family renderers.
bool renderLoading(const PictureContext&, Canvas&, std::string&);
bool renderIntro1(const PictureContext&, Canvas&, std::string&);
bool renderIntro2(const PictureContext&, Canvas&, std::string&);
bool renderText1(const PictureContext&, Canvas&, std::string&);
bool renderText2(const PictureContext&, Canvas&, std::string&);
bool renderText3(const PictureContext&, Canvas&, std::string&);
bool renderText4(const PictureContext&, Canvas&, std::string&);
bool renderCloud(const PictureContext&, Canvas&, std::string&);
bool renderFlare(const PictureContext&, Canvas&, std::string&);
bool renderQuilsen1(const PictureContext&, Canvas&, std::string&);
bool renderQuilsen2(const PictureContext&, Canvas&, std::string&);
bool renderQuilsen3(const PictureContext&, Canvas&, std::string&);
bool renderQuilsen4(const PictureContext&, Canvas&, std::string&);
bool renderQuilsen5(const PictureContext&, Canvas&, std::string&);
bool renderOrvin1(const PictureContext&, Canvas&, std::string&);
bool renderOrvin2(const PictureContext&, Canvas&, std::string&);
bool renderMabre1(const PictureContext&, Canvas&, std::string&);
bool renderMabre2(const PictureContext&, Canvas&, std::string&);
bool renderHelikopter(const PictureContext&, Canvas&, std::string&);
bool renderHelikopter2(const PictureContext&, Canvas&, std::string&);

// Shared finishing steps.
// Own alpha: shaded colour (display values, not darkened at edges) and coverage become a picture
// whose blue is the opacity and whose red and green carry the shading. What the scene shows is
// (red, green, blue) * blue over the screen, so the three are set in the proportions of `tint`
// (largest channel 1): the ghost reads in that hue, and its opacity is the tint's blue share of
// the shading. A warm tint therefore makes a clearer ghost than a cool one. Outside the shape
// everything is black.
void composeOwnAlpha(Canvas& c, double minOpacity, Vec3 tint);
// Lettering lit as polished metal: `letters` holds the glyphs' coverage (set with drawText), and
// the result is light to add to a black screen. The fill runs from `top` to `bottom` between rows
// y0 and y1 (a line's cap height), edges facing up catch a highlight, and a soft halo of `glow`
// (in the fill's colour) spreads `glowRadius` pixels around the strokes.
Canvas metalLettering(const Canvas& letters, double y0, double y1, Vec3 top, Vec3 bottom, double glow,
                      double glowRadius);

// Mask pictures: spreads the shape's colour a few pixels past its silhouette, so that filtering
// at the edge mixes in shape colour instead of black (no dark halo), and keeps black beyond.
void bleedColour(Canvas& c, int radius);
