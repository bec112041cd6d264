/*
 * Stores a view in set and sends it to GL in apply, which the constructor also calls, so
 * constructing one needs a current GL context.
 */
#include "camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

Camera::Camera(double eyeX_, double eyeY_, double eyeZ_, double centreX_, double centreY_,
               double centreZ_, double upX_, double upY_, double upZ_) {
  set(eyeX_, eyeY_, eyeZ_, centreX_, centreY_, centreZ_, upX_, upY_, upZ_);
  apply();
}

void Camera::set(double eyeX_, double eyeY_, double eyeZ_, double centreX_, double centreY_,
                 double centreZ_, double upX_, double upY_, double upZ_) {
  eyeX = eyeX_;
  eyeY = eyeY_;
  eyeZ = eyeZ_;
  centreX = centreX_;
  centreY = centreY_;
  centreZ = centreZ_;
  upX = upX_;
  upY = upY_;
  upZ = upZ_;
}

void Camera::apply() const {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The aspect is fixed: every resolution the dialog offers is 4:3.
  gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
  // Multiplied onto the perspective, so vertices reach eye space before they are projected; the
  // two calls cannot be swapped.
  gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
