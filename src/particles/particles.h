// The particle pool that the flare-field and finale scenes animate, and the light-beam effect of
// the light-box scene with its two generated textures.
#pragma once

#include <cstdint>

struct Particle {
  double position[3];
  double direction[3];
  double reserved[4];
  int32_t birthMs;  // elapsedMs at the particle's last (re)birth
};

constexpr int32_t kParticleCapacity = 5000;

class ParticleSystem {
 public:
  // More than 5000 particles is FatalError("kglParticle", "Too many Particles initialized").
  explicit ParticleSystem(int32_t count);

  int32_t count = 0;
  Particle records[kParticleCapacity] = {};  // all zero; scenes address the first N directly
};

// A texture generated pixel by pixel, held as red, green, blue, alpha and uploaded as GL_RGBA.
class BeamTexture {
 public:
  BeamTexture(int32_t width, int32_t height, int32_t components, bool mipmapped);
  ~BeamTexture();
  BeamTexture(const BeamTexture&) = delete;
  BeamTexture& operator=(const BeamTexture&) = delete;

  // Writes pixel (x, y); coordinates outside the texture are ignored.
  void setPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void upload();  // a fresh texture name holding the current pixels

  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  bool mipmapped = false;
  uint8_t* pixels = nullptr;  // width * height * 4 bytes (owned)
  uint32_t textureName = 0;

 private:
  void uploadSequence();
};

// A vertical streak in column x of a size x size texture, from the bottom row up: pixel j (1 to
// length) is grey with alpha, 255 - round(j * 255 / length); nothing for a length of 0 or less.
void drawBeamStreak(BeamTexture& texture, int32_t size, int32_t length, int32_t x);

class LightBeam {
 public:
  // Generates the face texture (specks) and the ray texture (fading streaks, always mipmapped)
  // from the shared random sequence, in a fixed order of draws.
  LightBeam(int32_t textureSize, int32_t speckCount, int32_t speckRadius, int32_t variation,
            int32_t layerCount, bool mipmappedFace);
  ~LightBeam();
  LightBeam(const LightBeam&) = delete;
  LightBeam& operator=(const LightBeam&) = delete;

  void setVector(double x, double y, double z);
  void updateStep();  // step := vector / layerCount (zero when there are no layers)
  void setColour(double r, double g, double b, double a);

  double step[3] = {0, 0, 0};
  double vector[3] = {0, 0, 0};
  int32_t speckCount = 0;
  int32_t speckRadius = 0;
  int32_t variation = 0;
  int32_t layerCount = 0;
  int32_t textureSize = 0;
  double colour[4] = {0, 0, 0, 0};
  BeamTexture* faceTexture = nullptr;
  BeamTexture* rayTexture = nullptr;
};
