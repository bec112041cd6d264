/*
 * Hands out read streams on regular files, and builds outputs under a temporary name that takes
 * the destination's place in one rename. An output goes through open, any number of writes, then
 * commit. The stream and the temporary name are the shared state: discard clears both, and the
 * destructor relies on that to clean up whatever was not committed. A write failure is remembered
 * and turned into a message by commit.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>

std::FILE* openRegularFile(const std::string& path, std::string& why) {
  // Non-blocking, so that opening a FIFO with no writer returns at once and can be refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  // The opened descriptor is examined, not the path, so the file checked is the file read even if
  // the name changes hands meanwhile.
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    why = !known ? std::strerror(errno) : S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

int createTempBeside(const std::string& path, bool folder, std::string& temp, std::string& error) {
  // The folder part of the destination, "" for a name in the working directory. A destination
  // "DIR/" is the folder DIR, which lives in the folder above it.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // "out/pics/" has end 8, so the search starts at index 7, finds the slash at 3 and gives "out/".
  const size_t slash = path.rfind('/', end - 1);
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);

  // Random enough that concurrent writers in one folder (threads, processes) rarely meet; O_EXCL
  // and mkdir settle the rare meeting, and a stale leftover, by trying another name.
  static std::mutex mutex;
  static std::mt19937_64 random;
  static bool seeded = false;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[] = ".vx-XXXXXX";
    {
      // The generator is shared by all threads, so seeding and drawing a name are locked; creating
      // the file is not.
      const std::lock_guard<std::mutex> lock(mutex);
      if (!seeded) {
        std::random_device device;
        random.seed((static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(getpid()));
        seeded = true;
      }
      for (char* p = name + 4; *p; ++p) *p = kLetters[random() % (sizeof kLetters - 1)];
    }
    const std::string candidate = dir + name;
    int fd = 0;
    if (folder) {
      if (::mkdir(candidate.c_str(), 0777) != 0) fd = -1;
    } else {
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      // Only a taken name is worth another attempt; any other error would meet the next name too.
      if (errno == EEXIST) continue;
      error = path + ": cannot create: " + std::strerror(errno);
      return -1;
    }
    temp = candidate;
    return fd;
  }
  error = path + ": cannot create: no free temporary name beside it";
  return -1;
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& path, std::string& error) {
  discard();
  std::string temp;
  const int fd = createTempBeside(path, false, temp, error);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    error = path + ": cannot create: " + std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  path_ = path;
  temp_ = temp;
  writeErrno_ = 0;
  return true;
}

bool ReplacingFile::write(const void* data, size_t size) {
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, file_) == size) return true;
  if (!writeErrno_) writeErrno_ = errno;
  return false;
}

bool ReplacingFile::commit(std::string& error) {
  if (!file_) {
    error = path_ + ": cannot write: the file is not open";
    return false;
  }
  // The first failure gives the reason. Writes made directly through file() leave no saved errno,
  // so ferror reports them as EIO.
  int problem = writeErrno_;
  if (std::fflush(file_) != 0 && !problem) problem = errno;
  if (std::ferror(file_) && !problem) problem = EIO;
  const int closed = std::fclose(file_);
  if (closed != 0 && !problem) problem = errno;
  // fclose ends the stream even when it fails, so discard must not close it again.
  file_ = nullptr;
  if (!problem && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = path_ + ": cannot move into place: " + std::strerror(errno);
    discard();
    return false;
  }
  if (problem) {
    error = path_ + ": cannot write: " + std::strerror(problem);
    discard();
    return false;
  }
  // The temporary name is gone after the rename; forgetting it keeps the destructor from unlinking
  // a file another writer may since have created there.
  temp_.clear();
  return true;
}

void ReplacingFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool replaceFile(const std::string& path, const void* data, size_t size, std::string& error) {
  ReplacingFile out;
  if (!out.open(path, error)) return false;
  // The result can be dropped because commit fails on any recorded write error.
  out.write(data, size);
  return out.commit(error);
}
