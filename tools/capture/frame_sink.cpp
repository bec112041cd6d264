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

#include "picture_io.h"

namespace {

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

class PngSink : public FrameSink {
 public:
  PngSink(std::string pattern, bool numbered) : pattern_(std::move(pattern)), numbered_(numbered) {}
  bool write(const uint8_t* rgb, int width, int height) override {
    std::string name = pattern_;
    if (numbered_) {
      char number[32];
      std::snprintf(number, sizeof number, "frame_%06zu.png", count_);
      name += number;
    }
    ++count_;
    return writePicture(name, upright(rgb, width, height), error_);
  }
  bool close(std::string& error) override {
    if (count_ == 0) error = "no frame was drawn";
    return count_ > 0 && error_.empty();
  }

 private:
  std::string pattern_;
  bool numbered_;
  size_t count_ = 0;
};

// Raw RGB frames through a pipe into ffmpeg, which encodes them and muxes the soundtrack, cut to
// the same time range. ffmpeg is started without a shell, so no file name can change the command.
class VideoSink : public FrameSink {
 public:
  bool start(const CaptureOptions& o, size_t frames, std::string& error) {
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
      error = "the ffmpeg program is not installed (apt-get install ffmpeg); PNG frames need no ffmpeg";
      return false;
    }
    char size[32], rate[64], from[32], length[32];
    std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
    std::snprintf(rate, sizeof rate, "%lld/%lld", static_cast<long long>(o.fpsNumerator),
                  static_cast<long long>(o.fpsDenominator));
    std::snprintf(from, sizeof from, "%.3f", o.fromMs / 1000.0);
    std::snprintf(length, sizeof length, "%.6f",
                  static_cast<double>(frames) * o.fpsDenominator / o.fpsNumerator);
    const std::string music = std::filesystem::absolute("data/ostravel.mp3").string();
    const bool withMusic = std::filesystem::exists(music);
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    if (withMusic) {
      for (const char* a : {"-ss", static_cast<const char*>(from), "-t", static_cast<const char*>(length), "-i"})
        args.emplace_back(a);
      args.push_back(music);
    }
    for (const char* a : {"-map", "0:v", "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast",
                          "-crf", "18", "-pix_fmt", "yuv420p"})
      args.emplace_back(a);
    if (withMusic)
      for (const char* a : {"-map", "1:a", "-c:a", "aac", "-b:a", "192k"}) args.emplace_back(a);
    args.emplace_back("-t");
    args.emplace_back(length);
    args.push_back(o.out);

    int fds[2];
    if (pipe(fds) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    child_ = fork();
    if (child_ < 0) {
      error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
      return false;
    }
    if (child_ == 0) {
      dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ::close(fds[0]);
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
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return error_.empty();
    error = error_.empty() ? "ffmpeg failed to write the video" : error_;
    return false;
  }
  ~VideoSink() override {
    std::string ignored;
    if (pipe_ >= 0) close(ignored);
  }

 private:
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
  if (o.frameMs >= 0) return std::make_unique<PngSink>(o.out, false);
  if (o.out.back() == '/') {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) {
      error = "cannot make the folder '" + o.out + "': " + ec.message();
      return nullptr;
    }
    return std::make_unique<PngSink>(o.out, true);
  }
  auto video = std::make_unique<VideoSink>();
  if (!video->start(o, frames, error)) return nullptr;
  return video;
}
