// The eleven scenes' callbacks, in show order.
#pragma once

// Splits a scene into Setup, Draw and, for some, PostSwap. Draw renders from the current time and
// stored values; titlePostSwap, for example, computes the tilt, slide and fade that the next
// titleDraw uses.
void titleSetup();
void titleDraw();
void titlePostSwap();

void waveGridSetup();
void waveGridDraw();

void cloudBallSetup();
void cloudBallDraw();
void cloudBallPostSwap();

void flareFieldSetup();
void flareFieldDraw();
void flareFieldPostSwap();

void ringTunnelSetup();
void ringTunnelDraw();
void ringTunnelPostSwap();

void diskRingsSetup();
void diskRingsDraw();

void redPanelSetup();
void redPanelDraw();

void lightBoxSetup();
void lightBoxDraw();
void lightBoxPostSwap();

void waveSheetsSetup();
void waveSheetsDraw();

void blueCubeSetup();
void blueCubeDraw();

void finaleSetup();
void finaleDraw();
void finalePostSwap();
