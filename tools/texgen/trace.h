// texgen trace: the layer after every command of a script's replay, as PNGs and an HTML index.
#pragma once

// Replays `script` at size x size (a size the caller has checked) and writes into `dir` (created if
// missing) one PNG per command, NNNN-layerL-OPERATION.png in replay order, and index.html listing
// them with each command's text and time. Returns 0 or the script loader's exit code, after
// printing the message.
int traceScript(const char* script, int size, const char* dir);
