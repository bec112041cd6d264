// Distortions: every destination pixel is read from another place of the source, at integer
// positions or through the cosine-interpolating sampleLayer. Each works through the scratch
// buffer, so source and destination may be the same layer.
#pragma once

void sineDistort(int source, int destination, float freqY, float amplitudeX, float freqX, float amplitudeY);
// A radius of 0 or NaN (no finite twirl factor) does nothing.
void twirlLayer(int source, int destination, float angle, float radius);
void mapDistort(int source, int map, int destination, float scaleX, float scaleY);
void tileLayer(int source, int destination);
// Sets randomSeed to seed and always makes 2 * W * H draws. The shift 16 - bits is taken as 0
// when negative (bits above 16) and moves every bit out from 32 on (offsets 0).
void noiseDistort(int source, int destination, int seed, int bits);
void moveDistort(int source, int destination, int offsetX, int offsetY);
// corner 1..4; any other value does nothing.
void kaleidLayer(int source, int destination, int corner);
void tunnelDistort(int source, int destination, float depth);
void logPolLayer(int source, int destination);
