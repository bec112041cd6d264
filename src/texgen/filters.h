// Filters: each destination pixel from the 3 x 3 (or horizontal) neighbourhood of the source
// pixel at the same place, channel by channel, wrapping at the layer edges. Every filter copies
// its source into the scratch buffer first, so source and destination may be the same layer.
#pragma once

void blurLayer(int source, int destination);
void sharpenLayer(int source, int destination);
void edgeHLayer(int source, int destination);
void edgeVLayer(int source, int destination);
void embossLayer(int source, int destination);
void sculptureLayer(int source, int destination);
void erodeLayer(int source, int destination);
void dilateLayer(int source, int destination);
void medianLayer(int source, int destination);
// Triangular horizontal blur over 2 * radius + 1 pixels; a negative radius does nothing.
void motionBlur(int source, int destination, int radius);
// Blends the picture with its mirror images outside a central circle of radius W/2 - border.
void makeTilable(int source, int destination, int border);
