/*
 * Builds the two textures of a light beam in memory, hands them to OpenGL, and keeps the beam's
 * vector, colour and layer step. A LightBeam owns a face texture of scattered grey specks and a
 * ray texture of fading streaks. Drawing changes only a BeamTexture's own pixels, so each picture
 * reaches OpenGL with the upload that follows it. Constructing, uploading and destroying all call
 * OpenGL and need its context current.
 */
#include "particles.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "fatal.h"
#include "random.h"

ParticleSystem::ParticleSystem(int32_t count_) {
  if (count_ > kParticleCapacity) FatalError("kglParticle", "Too many Particles initialized");
  count = count_;
}

BeamTexture::BeamTexture(int32_t width_, int32_t height_, int32_t components_, bool mipmapped_)
    : width(width_), height(height_), components(components_), mipmapped(mipmapped_) {
  // Negative sizes count as 0, and the product is formed in size_t so that large sizes do not
  // overflow int32_t.
  const size_t bytes = static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4;
  // Zeroed rather than undefined: the creators clear every pixel anyway, and the first upload
  // below then never hands uninitialised memory to OpenGL.
  pixels = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 4, 1));
  uploadSequence();
}

BeamTexture::~BeamTexture() {
  glDeleteTextures(1, &textureName);
  std::free(pixels);
}

// Pixels outside the image are dropped, so specks and streaks may run over the edge without checks
// of their own.
void BeamTexture::setPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  uint8_t* p = pixels + 4 * (static_cast<size_t>(y) * width + x);
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// The texture gets a fresh name here, so a copy of textureName taken earlier no longer refers to
// it.
void BeamTexture::upload() {
  glDeleteTextures(1, &textureName);
  uploadSequence();
}

void BeamTexture::uploadSequence() {
  glGenTextures(1, &textureName);
  glBindTexture(GL_TEXTURE_2D, textureName);
  glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  if (mipmapped) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Wrap and filter settings belong to the texture object, so each new name needs them again.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

namespace {

void clear(BeamTexture& texture, int32_t size) {
  for (int32_t x = 0; x < size; ++x)
    for (int32_t y = 0; y < size; ++y) texture.setPixel(x, y, 0, 0, 0, 0);
}

}  // namespace

// Fades from bright at row size - 1 to 0 at the streak's far end. With length 4, s is 63.75 and
// the rows upwards get 191, 127, 64 and 0.
void drawBeamStreak(BeamTexture& texture, int32_t size, int32_t length, int32_t x) {
  if (length <= 0) return;
  const double s = 255.0 / length;
  for (int32_t j = 1; j <= length; ++j) {
    const int32_t v = 255 - static_cast<int32_t>(std::nearbyint(j * s));  // halves to even
    const uint8_t byte = static_cast<uint8_t>(v);
    texture.setPixel(x, size - j, byte, byte, byte, byte);
  }
}

LightBeam::LightBeam(int32_t textureSize_, int32_t speckCount_, int32_t speckRadius_,
                     int32_t variation_, int32_t layerCount_, bool mipmappedFace)
    : speckCount(speckCount_),
      speckRadius(speckRadius_),
      variation(variation_),
      layerCount(layerCount_),
      textureSize(textureSize_) {
  const int32_t size = textureSize;

  faceTexture = new BeamTexture(size, size, 4, mipmappedFace);
  clear(*faceTexture, size);
  for (int32_t n = 0; n < speckCount; ++n) {
    const uint8_t grey = static_cast<uint8_t>(255 - randomInt(variation));
    const int32_t cx = randomInt(size + 1);
    const int32_t cy = randomInt(size + 1);
    for (int32_t j = 1; j <= speckRadius; ++j) {
      // The direction is drawn anew for each j, so a speck is a scatter of points at growing
      // distance, not a line. Separate statements fix the order of the draws, which function
      // arguments would leave open.
      const int32_t dy = randomInt(2) - 1;
      const int32_t dx = randomInt(2) - 1;
      faceTexture->setPixel(cx - 1 + dx * j, cy - 1 + dy * j, grey, grey, grey, 255);
    }
  }
  faceTexture->upload();

  rayTexture = new BeamTexture(size, size, 4, true);
  clear(*rayTexture, size);
  // The streak counts follow from k: 100 specks give k = 10, so 30 short streaks, 15 medium and 10
  // long. Where streaks share a column, the later one overwrites the earlier.
  int32_t k = static_cast<int32_t>(std::sqrt(static_cast<double>(speckCount > 0 ? speckCount : 0)));
  if (k > size) k = size - randomInt(size / 20);
  const int32_t mediumCount = static_cast<int32_t>(1.5 * k);
  for (int32_t n = 0; n < 3 * k; ++n) {
    const int32_t length = (size - 1 - randomInt(variation)) / 4;
    drawBeamStreak(*rayTexture, size, length, randomInt(size));
  }
  for (int32_t n = 0; n < mediumCount; ++n) {
    const int32_t length = (size - 1 - randomInt(variation)) / 2;
    drawBeamStreak(*rayTexture, size, length, randomInt(size));
  }
  for (int32_t n = 0; n < k; ++n) {
    const int32_t length = (size - 1) - randomInt(variation) / 2;
    drawBeamStreak(*rayTexture, size, length, randomInt(size));
  }
  rayTexture->upload();
}

LightBeam::~LightBeam() {
  delete rayTexture;
  delete faceTexture;
}

void LightBeam::setVector(double x, double y, double z) {
  vector[0] = x;
  vector[1] = y;
  vector[2] = z;
}

// Must run again after the vector or layerCount changes, as setVector leaves step alone. A
// component of 10 over 20 layers gives 0.5; without layers the step is 0, which avoids dividing by
// zero.
void LightBeam::updateStep() {
  for (int i = 0; i < 3; ++i) step[i] = layerCount > 0 ? vector[i] / layerCount : 0.0;
}

void LightBeam::setColour(double r, double g, double b, double a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}
