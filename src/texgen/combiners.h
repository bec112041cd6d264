// Layer combiners: merge sourceA and sourceB into destination, channel by channel; the
// destination may be either source.
#pragma once

void addLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void mulLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
// Sets randomSeed to a fixed value, so the scatter pattern is the same on every call. Each source
// gets at most 64 * W * H rounds (weights above 64 / 1.5 act as that); NaN weights give none.
void randCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void minCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void maxCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void xorLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void orLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
void andLayers(int sourceA, int sourceB, int destination, float weightA, float weightB);
