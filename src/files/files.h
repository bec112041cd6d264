// Opening data files for reading, and writing outputs so that a failed write never leaves a file
// that looks complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens a file for reading in binary mode, refusing anything but a regular file: a FIFO would block
// the open (or the first read) forever, and a directory or device has no fixed length to check.
// On failure returns null and sets `why` to the reason ("No such file or directory", "is a
// directory", "not a regular file"), without the file's name.
std::FILE* openRegularFile(const std::string& path, std::string& why);

// Reserves a new temporary name in the folder that holds `path` (for "DIR/" the folder that holds
// DIR), by creating an empty file there or, with `folder`, an empty folder. The name is short and
// hidden (".vx-" and six random characters) and owes nothing to the destination's name, so a
// destination whose name is as long as the file system allows still gets one, and renaming it over
// the destination stays within one file system. Returns the new file's descriptor (open for
// writing; 0 for a folder) and its name in `temp`, or -1 with `error` naming the destination.
int createTempBeside(const std::string& path, bool folder, std::string& temp, std::string& error);

// An output written to a new temporary file in the destination's folder and renamed over the
// destination only after every byte was written and the file closed without error. Until then the
// destination keeps what it held before (or does not exist); on failure, or when the object goes
// away uncommitted, the temporary file is removed. Error texts name the destination and the problem.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  bool open(const std::string& path, std::string& error);
  std::FILE* file() const { return file_; }
  // fwrite that keeps the first failure's reason for commit's message.
  bool write(const void* data, size_t size);
  // Closes the file and renames it into place; false with `error` when any step failed.
  bool commit(std::string& error);
  // Removes the temporary file; the destination stays as it was.
  void discard();

 private:
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  int writeErrno_ = 0;
};

// A whole output in one call through ReplacingFile.
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& error);
