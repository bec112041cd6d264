// The program: configuration, display, loading, the show, shutdown.
#pragma once

// Runs the whole presentation and returns the exit status of a normal end (0). Cancel in the
// dialog and fatal errors end the process without returning.
int runDemo();

// The steps between the dialog and the music, and after the show; runDemo calls them in order.
// The offline renderer uses them without the dialog and the music.
// loadShow returns false when a stop signal (stop_signal.h) cut loading short: the steps after it
// were left out. releaseShow releases whatever was built, complete or not.
bool loadShow();
void releaseShow();
