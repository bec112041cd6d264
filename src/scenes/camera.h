// The camera: eye, centre and up, turned into the projection matrix (perspective 45 degrees,
// aspect 4/3, near 0.1, far 100, times the look-at). The modelview matrix is left at identity so
// scenes may load, push and pop it freely without losing the view.
#pragma once

class Camera {
 public:
  // Stores the view and applies it at once.
  Camera(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
         double upX, double upY, double upZ);
  // Stores the view; nothing changes on screen until apply().
  void set(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
           double upX, double upY, double upZ);
  // Loads the projection and leaves the modelview matrix current and at identity.
  void apply() const;

  double eyeX, eyeY, eyeZ;
  double centreX, centreY, centreZ;
  double upX, upY, upZ;
};
