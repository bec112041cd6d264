// Worker threads that decode pictures and replay texture scripts ahead of the thread that turns
// them into textures. The jobs are begun in their order; the loading thread takes each result
// when it needs it, in any order, waiting only for that one. OpenGL stays with the loading thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "generated_texture.h"
#include "kgl_texture.h"

struct TextureJob {
  enum Kind { Picture, Script } kind;
  const char* file;
  int size;  // a script's side
};

// One per hardware thread, at least one.
int hardwareWorkerCount();

class TextureWorkers {
 public:
  // At most this many jobs are begun and not yet taken, whatever the number of workers: each holds
  // a picture (up to 1024x1024, with the decoder's work space) until the loading thread takes it,
  // and more threads would otherwise only hold more of them at once. A job the loading thread
  // waits for is begun regardless, so it never waits on a full window.
  // No more threads are started than that: each thread keeps its own memory pool, and threads that
  // could never begin a job would only add pools.
  static constexpr size_t kJobsAhead = 4;

  // Starts `workers` threads (at least one, at most kJobsAhead) on the jobs. The scripts are replayed one after
  // another, in their order, by one worker at a time: the generator has one state, and its random
  // sequence runs on from one script into the next.
  TextureWorkers(std::vector<TextureJob> jobs, int workers);
  ~TextureWorkers();  // stop()
  TextureWorkers(const TextureWorkers&) = delete;
  TextureWorkers& operator=(const TextureWorkers&) = delete;

  // False when not even one thread could be started: then no job is ever done.
  bool running() const { return !threads_.empty(); }
  int threads() const { return static_cast<int>(threads_.size()); }

  // Waits for job k (of its kind) and hands over its result; each result can be taken once.
  DecodedPicture takePicture(size_t k);
  ReplayedScript takeScript(size_t k);

  // Jobs not yet begun are left out; the ones running are finished and every worker is joined.
  // Results not taken are dropped. The memory the workers freed goes back to the system (it would
  // otherwise stay with their pools for the rest of the run). Safe to call more than once.
  void stop();

 private:
  void work();
  void waitFor(size_t k);
  void noteTaken();

  std::vector<TextureJob> jobs_;
  std::vector<std::vector<size_t>> units_;  // what one worker takes at once, in order
  std::vector<std::variant<std::monostate, DecodedPicture, ReplayedScript>> results_;
  std::vector<bool> done_;
  size_t nextUnit_ = 0;
  size_t begun_ = 0, taken_ = 0;  // jobs
  size_t wanted_ = 0;             // 1 + the last job the loading thread asked for
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable finished_;  // a result is ready
  std::condition_variable room_;      // a result was taken or asked for
  std::vector<std::thread> threads_;
};
