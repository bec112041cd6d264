// A tool's private working folder. The show opens "data/..." and writes a fatal report to
// "error.txt" in its working directory, so a tool that runs the show (the capture, the viewer)
// runs in a folder of its own (in TMPDIR, named after the tool)
// whose data/ is a link to the data folder asked for. The folder is removed on every way out of
// the process: a return from main, exit() from the show's fatal and input/output paths, and
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGABRT. A fatal report left in it is copied to standard
// error first, since the user never sees the folder. A tool that then takes some of those
// signals over (stop_signal.h) calls leaveWorkFolder before it ends by the signal.
#pragma once

#include <string>

// Makes the folder, links its data/ to `dataDir` and makes it the working directory. False with a
// message when `dataDir` is not a folder or the working folder cannot be made.
bool enterWorkFolder(const std::string& dataDir, std::string& error, const char* tool = "vireolux-capture");

// Shows a fatal report left in the folder and removes the folder now, for a tool that is about to
// end by raising a signal again (atexit handlers do not run then). Harmless when run twice.
void leaveWorkFolder();
