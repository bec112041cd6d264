// The loading screen: the OpenGL state the whole show starts from, and the progress frames drawn
// while the textures are built.
#pragma once

class kglTexture;
extern kglTexture* loadingTexture;  // "data/loading.hwl"; released by the start-up sequence

// Viewport, projection, shading, clear values, depth function, hint and additive blending that
// every scene assumes; then loads the loading picture (3 components, no mipmaps).
void initLoadingScreen();

// One complete frame: the picture, and a white bar over its lower part whose right end moves from
// the picture's left edge (0) to its right edge (1); then the buffers are swapped.
void showLoadingProgress(double progress);
