// Colour operations: each pixel changed independently of its neighbours (the histogram
// operations count the whole source first), so source and destination may be the same layer.
#pragma once

void invertLayer(int source, int destination);
void scaleLayerRGB(int source, int destination, float red, float green, float blue);
void adjustLayerRGB(int source, int destination, int red, int green, int blue);
void sineLayerRGB(int source, int destination, float red, float green, float blue);
void woodLayer(int source, int destination, int bits);
void scaleLayerHSV(int source, int destination, float hue, float saturation, float value);
void adjustLayerHSV(int source, int destination, float hue, float saturation, float value);
void equalizeRGB(int source, int destination);
void stretchRGB(int source, int destination);
