#include "frame_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files.h"
#include "picture_io.h"

namespace {

namespace fs = std::filesystem;

Picture upright(const uint8_t* rgb, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 3;
  picture.pixels.resize(static_cast<size_t>(width) * height * 3);
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::memcpy(&picture.pixels[y * row], rgb + static_cast<size_t>(height - 1 - y) * row, row);
  return picture;
}

// The sink that exit() must give up: at most one is open at a time.
FrameSink* openSink = nullptr;

void abortOpenSink() {
  if (openSink) openSink->abort();
}

void watch(FrameSink* sink) {
  static const bool registered = std::atexit(abortOpenSink) == 0;
  (void)registered;
  openSink = sink;
}

void unwatch(FrameSink* sink) {
  if (openSink == sink) openSink = nullptr;
}

// One picture, kept until the close writes it (through a temporary beside it, as writePicture does).
class PictureSink : public FrameSink {
 public:
  explicit PictureSink(std::string path) : path_(std::move(path)) {}
  bool write(const uint8_t* rgb, int width, int height) override {
    picture_ = upright(rgb, width, height);
    return true;
  }
  bool close(std::string& error) override {
    if (picture_.pixels.empty()) {
      error = "no frame was drawn";
      return false;
    }
    return writePicture(path_, picture_, error);
  }
  void abort() override { picture_ = Picture{}; }

 private:
  std::string path_;
  Picture picture_;
};

// Numbered PNGs, written into a temporary folder. When every frame is there, the folder takes the
// destination's name; into a destination folder that already exists, the frames are moved one by
// one (replacing those of the same names, leaving the others).
class FolderSink : public FrameSink {
 public:
  ~FolderSink() override {
    unwatch(this);
    abort();
  }
  bool start(const std::string& out, std::string& error) {
    out_ = out;
    while (out_.size() > 1 && out_.back() == '/') out_.pop_back();
    std::error_code ec;
    const fs::path parent = fs::path(out_).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) {
      error = "cannot make the folder '" + parent.string() + "': " + ec.message();
      return false;
    }
    into_ = fs::is_directory(out_, ec);
    if (!into_ && fs::exists(out_, ec)) {
      error = out_ + ": exists and is not a folder";
      return false;
    }
    // A folder that exists (perhaps through a link, perhaps on another file system) gets the
    // temporary folder inside it, so that each frame can be renamed into it; a new one is made
    // beside it and renamed whole.
    if (createTempBeside(into_ ? out_ + "/frames" : out_ + "/", true, temp_, error) < 0) return false;
    watch(this);
    return true;
  }
  bool write(const uint8_t* rgb, int width, int height) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06zu.png", count_++);
    return writePicture(temp_ + name, upright(rgb, width, height), error_);
  }
  bool close(std::string& error) override {
    unwatch(this);
    if (count_ == 0 && error_.empty()) error_ = "no frame was drawn";
    if (error_.empty()) moveIntoPlace();
    if (!error_.empty()) {
      error = error_;
      abort();
      return false;
    }
    temp_.clear();
    return true;
  }
  void abort() override {
    if (temp_.empty()) return;
    std::error_code ignored;
    fs::remove_all(temp_, ignored);  // a folder of our own making, holding only our frames
    temp_.clear();
  }

 private:
  void moveIntoPlace() {
    if (!into_) {
      if (std::rename(temp_.c_str(), out_.c_str()) == 0) {
        temp_.clear();
        return;
      }
      // Made by someone else meanwhile: then the frames go into it one by one.
      if (errno != ENOTEMPTY && errno != EEXIST) {
        error_ = out_ + ": cannot move the frames into place: " + std::strerror(errno);
        return;
      }
    }
    for (size_t k = 0; k < count_; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%06zu.png", k);
      if (std::rename((temp_ + name).c_str(), (out_ + name).c_str()) != 0) {
        error_ = out_ + name + ": cannot move into place: " + std::strerror(errno);
        return;
      }
    }
    ::rmdir(temp_.c_str());
    temp_.clear();
  }

  std::string out_, temp_;
  bool into_ = false;  // the destination folder existed: the frames are moved into it
  size_t count_ = 0;
};

// Raw RGB frames through a pipe into ffmpeg, which encodes them and muxes the soundtrack, cut to
// the same time range, into a temporary file beside the destination. ffmpeg is started without a
// shell, so no file name can change the command, and in a process group of its own, so that the
// terminal's Ctrl+C reaches only the capture, which then ends ffmpeg itself. Its messages go to a
// file of their own and are shown when it fails, never for a run that was stopped.
class VideoSink : public FrameSink {
 public:
  ~VideoSink() override {
    unwatch(this);
    abort();
  }
  bool start(const CaptureOptions& o, size_t frames, std::string& error) {
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
      error = "the ffmpeg program is not installed (apt-get install ffmpeg); PNG frames need no ffmpeg";
      return false;
    }
    // The soundtrack is left out when there is none, and refused when it is no regular file (a
    // FIFO would hold ffmpeg, and the capture with it, forever). ffmpeg reads the file this opened,
    // through /dev/fd, so it cannot be swapped in between.
    std::FILE* music = nullptr;
    struct stat st;
    if (stat("data/ostravel.mp3", &st) == 0 || errno != ENOENT) {
      std::string why;
      music = openRegularFile("data/ostravel.mp3", why);
      if (!music) {
        error = o.dataDir + "/ostravel.mp3: " + why;
        return false;
      }
    }
    const bool withMusic = music != nullptr;

    char size[32], rate[64], from[32], length[32];
    std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
    std::snprintf(rate, sizeof rate, "%lld/%lld", static_cast<long long>(o.fpsNumerator),
                  static_cast<long long>(o.fpsDenominator));
    std::snprintf(from, sizeof from, "%.3f", o.fromMs / 1000.0);
    std::snprintf(length, sizeof length, "%.6f",
                  static_cast<double>(frames) * o.fpsDenominator / o.fpsNumerator);
    // -xerror: without it ffmpeg reports a trailer it could not write (a full disk) and still
    // ends with status 0, leaving a file no player can open.
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-xerror", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    if (withMusic)
      for (const char* a : {"-ss", static_cast<const char*>(from), "-t", static_cast<const char*>(length), "-i",
                            "/dev/fd/3"})
        args.emplace_back(a);
    for (const char* a : {"-map", "0:v", "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast",
                          "-crf", "18", "-pix_fmt", "yuv420p"})
      args.emplace_back(a);
    if (withMusic)
      for (const char* a : {"-map", "1:a", "-c:a", "aac", "-b:a", "192k"}) args.emplace_back(a);
    args.emplace_back("-t");
    args.emplace_back(length);
    // The temporary name has no extension to go by.
    const bool matroska = o.out.size() >= 4 && o.out.compare(o.out.size() - 4, 4, ".mkv") == 0;
    args.emplace_back("-f");
    args.emplace_back(matroska ? "matroska" : "mp4");

    const int reserved = createTempBeside(o.out, false, temp_, error);
    if (reserved < 0) {
      if (music) std::fclose(music);
      return false;
    }
    ::close(reserved);  // ffmpeg writes it anew (-y)
    out_ = o.out;
    watch(this);
    args.push_back(temp_);

    std::vector<char*> argv;  // made before fork: the child may only call async-signal-safe functions
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    log_ = std::tmpfile();
    int fds[2];
    if (!log_ || pipe2(fds, O_CLOEXEC) != 0) {
      error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
      if (music) std::fclose(music);
      return false;
    }
    // The child's descriptors 0 to 3 are made from copies above them, so that none of the dup2s
    // below overwrites a descriptor another one still needs (and each dup2 clears close-on-exec).
    const int input = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    const int logFd = fcntl(fileno(log_), F_DUPFD_CLOEXEC, 10);
    const int musicFd = music ? fcntl(fileno(music), F_DUPFD_CLOEXEC, 10) : -1;
    ::close(fds[0]);
    if (music) std::fclose(music);
    child_ = input >= 0 && logFd >= 0 && (!withMusic || musicFd >= 0) ? fork() : -1;
    if (child_ == 0) {
      setpgid(0, 0);
      signal(SIGPIPE, SIG_DFL);
      dup2(input, 0);
      dup2(logFd, 1);
      dup2(logFd, 2);
      if (musicFd >= 0) dup2(musicFd, 3);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const int forkErrno = errno;
    for (int fd : {input, logFd, musicFd})
      if (fd >= 0) ::close(fd);
    if (child_ < 0) {
      ::close(fds[1]);
      error = std::string("cannot start ffmpeg: ") + std::strerror(forkErrno);
      return false;
    }
    pipe_ = fds[1];
    signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg shows as a write error, not a dead renderer
    return true;
  }
  bool write(const uint8_t* rgb, int width, int height) override {
    size_t left = static_cast<size_t>(width) * height * 3;
    while (left > 0) {
      const ssize_t n = ::write(pipe_, rgb, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = "ffmpeg stopped taking frames";
        return false;
      }
      rgb += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }
  bool close(std::string& error) override {
    unwatch(this);
    // The end of the pipe is the end of the video: ffmpeg finishes it and ends.
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    const int status = waitForChild();
    if (status != 0) {
      error = "ffmpeg failed to write the video " + out_ +
              (status == 127 ? " (it could not be started)" : std::string()) + messages();
    } else if (!error_.empty()) {
      error = error_ + messages();
    } else if (std::rename(temp_.c_str(), out_.c_str()) != 0) {
      error = out_ + ": cannot move into place: " + std::strerror(errno);
    } else {
      temp_.clear();
      closeLog();
      return true;
    }
    abort();
    return false;
  }
  void abort() override {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (child_ > 0) {
      kill(child_, SIGKILL);  // its output is thrown away: no reason to let it finish the file
      waitForChild();
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    closeLog();
  }

 private:
  // ffmpeg's exit status; a signal that ended it counts as 128 + its number.
  int waitForChild() {
    if (child_ <= 0) return -1;
    int status = 0;
    pid_t r;
    do r = waitpid(child_, &status, 0);
    while (r < 0 && errno == EINTR);
    child_ = -1;
    if (r < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // What ffmpeg said, as lines of its own after ours.
  std::string messages() {
    if (!log_) return "";
    std::string text, line;
    std::rewind(log_);
    for (int c = std::fgetc(log_); c != EOF; c = std::fgetc(log_)) {
      if (c == '\r') c = '\n';
      line += static_cast<char>(c);
      if (c != '\n') continue;
      if (line.size() > 1) text += "\nffmpeg: " + line.substr(0, line.size() - 1);
      line.clear();
    }
    if (!line.empty()) text += "\nffmpeg: " + line;
    return text;
  }
  void closeLog() {
    if (log_) std::fclose(log_);
    log_ = nullptr;
  }

  std::string out_, temp_;
  std::FILE* log_ = nullptr;
  pid_t child_ = -1;
  int pipe_ = -1;
};

}  // namespace

std::string findProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::unique_ptr<FrameSink> openFrameSink(const CaptureOptions& o, size_t frames, std::string& error) {
  if (o.frameMs >= 0) return std::make_unique<PictureSink>(o.out);
  if (o.out.back() == '/') {
    auto folder = std::make_unique<FolderSink>();
    if (!folder->start(o.out, error)) return nullptr;
    return folder;
  }
  auto video = std::make_unique<VideoSink>();
  if (!video->start(o, frames, error)) return nullptr;
  return video;
}
