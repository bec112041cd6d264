// Generators: create a picture in `layer` from their arguments alone, overwriting every pixel.
// `layer` may be any buffer 0..5 (perlinNoise draws its octaves into the scratch buffer 5).
// Colour arguments keep their low 8 bits. Arguments outside what an operation supports leave
// the layer untouched unless noted.
#pragma once

// Value noise on a grid of `step` pixels, cosine-interpolated. seed 0 continues the random
// sequence. step < 1 does nothing.
void subPlasma(int layer, int step, int seed, int amplitude, bool rgb);
void sinePlasma(int layer, float freqX, float freqY, float amplitude);
// Sum of subPlasma octaves; step < 1 does nothing.
void perlinNoise(int layer, int step, int seed, int amplitude, int persistence, int octaves, bool rgb);
void particle(int layer, float falloff);
void colorLayer(int layer, int red, int green, int blue);
// Two-colour board made by a swapping state machine; a zero cell size does nothing.
void checkerBoardLayer(int layer, int cellWidth, int cellHeight, int red1, int green1, int blue1,
                       int red2, int green2, int blue2);
// Soft blobs; at most 16 are kept (a larger count draws and uses only the first 16).
void blobsLayer(int layer, int seed, int blobCount, bool rgb);
void mandelBrot(int layer, float left, float spanX, float top, float spanY, float bailout);
void cellMachine(int layer, int seed, int rule);
