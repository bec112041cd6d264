#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

std::FILE* openRegularFile(const std::string& path, std::string& why) {
  // Non-blocking, so that opening a FIFO with no writer returns at once and can be refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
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

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& path, std::string& error) {
  discard();
  static std::atomic<unsigned> serial{0};
  // Beside the destination, so that the rename stays within one file system; the process id and a
  // serial number keep concurrent writers of the same name apart, O_EXCL any stale leftover.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" +
                             std::to_string(serial.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = path + ": cannot create: " + std::strerror(errno);
      return false;
    }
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
  error = path + ": cannot create: no free temporary name beside it";
  return false;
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
  int problem = writeErrno_;
  if (std::fflush(file_) != 0 && !problem) problem = errno;
  if (std::ferror(file_) && !problem) problem = EIO;
  const int closed = std::fclose(file_);
  if (closed != 0 && !problem) problem = errno;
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
  out.write(data, size);
  return out.commit(error);
}
