// Reloading the show's textures while it runs, for a maker who rebuilt the data folder.
#pragma once

#include <string>

// Loads every texture of the show again from the data folder in the working directory (the files
// the asset builder rebuilt), with the loading code of the start. Only when every one has loaded
// are the old ones released and the new ones put in their slots; the scenes then use them (the
// caller follows with prepareShowAt for the current moment). false: nothing changed, the old
// textures stay in use, and `error` says which file and what went wrong (no exit, no error.txt);
// where data/ is a link to another folder, the file is named in that folder. Draws no loading
// frames.
bool reloadShowTextures(std::string& error);
