// Opening data files for reading.
#pragma once

#include <cstdio>
#include <string>

// Opens a file for reading in binary mode, refusing anything but a regular file: a FIFO would block
// the open (or the first read) forever, and a directory or device has no fixed length to check.
// On failure returns null and sets `why` to the reason ("No such file or directory", "is a
// directory", "not a regular file"), without the file's name.
std::FILE* openRegularFile(const std::string& path, std::string& why);
