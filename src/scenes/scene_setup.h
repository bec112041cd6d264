// The set-up protocol every scene follows, and its guard.
#pragma once

#include <cstdint>

// Scene codes (only their distinctness matters).
constexpr int32_t kTitleCode = 1, kWaveGridCode = 20, kCloudBallCode = 10, kFlareFieldCode = 30,
                  kRingTunnelCode = 40, kDiskRingsCode = 50, kRedPanelCode = 60, kLightBoxCode = 90,
                  kWaveSheetsCode = 70, kBlueCubeCode = 80, kFinaleCode = 990;

// The set-up guard: the code of the scene whose set-up ran last (0 before the first).
extern int32_t setupState;

// false when this scene's set-up already ran; otherwise the camera is reset and the caller does its
// own set-up, then calls finishSetup(code).
bool beginSetup(int32_t code);
void finishSetup(int32_t code);
