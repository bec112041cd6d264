/*
 * Loads pictures and replays scripts on background threads while the loading thread collects
 * results by job number. The constructor groups jobs into units, work() claims the units in order
 * and stores each result, and takePicture or takeScript waits for one and moves it out. begun_
 * minus taken_ is the number of jobs started but not collected, held near kJobsAhead; wanted_ lets
 * the job being waited for pass that limit. One mutex guards the counters, results and flags.
 */
#include "texture_workers.h"

#include <malloc.h>
#include <signal.h>

#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "check.h"
#include "hwl.h"
#include "profile.h"

int hardwareWorkerCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // The library may answer 0 when the number is unknown; one worker is assumed then.
  return n == 0 ? 1 : static_cast<int>(n);
}

// results_ and done_ take their sizes from jobs_, so jobs_ has to be declared before them.
TextureWorkers::TextureWorkers(std::vector<TextureJob> jobs, int workers)
    : jobs_(std::move(jobs)), results_(jobs_.size()), done_(jobs_.size(), false) {
  // The scripts make one unit, begun where the first of them stands.
  size_t scriptUnit = SIZE_MAX;
  for (size_t k = 0; k < jobs_.size(); ++k) {
    // Replays share one generator and its random sequence, so a single worker must run them in job
    // order. The jobs picture, script, picture, script become the units {0}, {1, 3} and {2}.
    if (jobs_[k].kind == TextureJob::Script) {
      if (scriptUnit == SIZE_MAX) {
        scriptUnit = units_.size();
        units_.emplace_back();
      }
      units_[scriptUnit].push_back(k);
    } else {
      units_.push_back({k});
    }
  }
  if (workers < 1) workers = 1;
  if (static_cast<size_t>(workers) > kJobsAhead) workers = static_cast<int>(kJobsAhead);
  threads_.reserve(static_cast<size_t>(workers));
  // The workers start with every signal blocked, so that a stop signal always lands on the loading
  // thread, which looks for it between its steps.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for, perhaps none: running() says so.
  }
  // Reached after a failed thread start as well, so the loading thread gets its own signal mask
  // back either way.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TextureWorkers::~TextureWorkers() { stop(); }

void TextureWorkers::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so a worker can't test the condition, miss the change and then sleep
    // through the notification.
    stopping_ = true;
  }
  room_.notify_all();
  // A worker in the middle of a job finishes it first, so this can take as long as one decode or
  // replay.
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  // A repeated call, such as the destructor after an explicit stop(), finds no threads and skips
  // the trim, which returns freed heap memory to the system.
  const bool hadThreads = !threads_.empty();
  threads_.clear();
  if (hadThreads) malloc_trim(0);
}

void TextureWorkers::work() {
  for (;;) {
    std::vector<size_t> unit;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || nextUnit_ == units_.size()) return;
      unit = units_[nextUnit_++];
    }
    for (size_t k : unit) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // A job may start while fewer than kJobsAhead are uncollected, or when the loading thread
        // needs it or a later one. Without the second case that thread could wait for a job held
        // back by results it hasn't taken yet. Job 7 passes once wanted_ is 8.
        room_.wait(lock, [&] { return stopping_ || begun_ - taken_ < kJobsAhead || k < wanted_; });
        if (stopping_) return;
        // Counted before the lock is released, so two workers can't both claim the last free
        // place.
        ++begun_;
      }
      const TextureJob& job = jobs_[k];
      std::variant<std::monostate, DecodedPicture, ReplayedScript> result;
      try {
        if (job.kind == TextureJob::Picture) result = decodePicture(job.file);
        else result = replayScript(job.file, job.size);
      } catch (const std::bad_alloc&) {
        // Memory for the result itself: the same end as memory the decoder or generator lacks.
        const std::string message = std::string(job.file) + ": not enough memory to load it";
        if (job.kind == TextureJob::Picture) {
          DecodedPicture failed;
          failed.result = HwlResult{kHwlNoMemory, message};
          result = std::move(failed);
        } else {
          ReplayedScript failed;
          failed.result = TexResult{kTexNoMemory, message};
          result = std::move(failed);
        }
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The result and its flag change under one lock, so a thread that sees done_ also sees the
        // finished result.
        results_[k] = std::move(result);
        done_[k] = true;
      }
      finished_.notify_all();
    }
  }
}

void TextureWorkers::waitFor(size_t k) {
  VX_ASSERT(k < jobs_.size(), "a texture job that was never given");
  const double start = wallSeconds();
  std::unique_lock<std::mutex> lock(mutex_);
  VX_ASSERT(!stopping_ || done_[k], "a texture job taken after its workers stopped");
  // wanted_ only grows: asking for an earlier job later on doesn't hold back those already let
  // through.
  if (k >= wanted_) {
    wanted_ = k + 1;
    room_.notify_all();
  }
  finished_.wait(lock, [&] { return done_[k] || stopping_; });
  loadProfile.waitSeconds += wallSeconds() - start;
}

// Called with the mutex held.
void TextureWorkers::noteTaken() {
  ++taken_;
  room_.notify_all();
}

DecodedPicture TextureWorkers::takePicture(size_t k) {
  waitFor(k);
  const std::lock_guard<std::mutex> lock(mutex_);
  DecodedPicture* picture = std::get_if<DecodedPicture>(&results_[k]);
  VX_ASSERT(picture != nullptr, "a texture job taken twice or as the wrong kind");
  if (!picture) {
    DecodedPicture missing;
    missing.result = HwlResult{kHwlNoMemory, std::string(jobs_[k].file) + ": not loaded"};
    return missing;
  }
  DecodedPicture taken = std::move(*picture);
  // The emptied slot makes std::get_if return null if the same job is asked for again.
  results_[k] = std::monostate{};
  noteTaken();
  // The worker's time travels in the result and is added here, by the taking thread, so workers
  // needn't write to loadProfile.
  loadProfile.workerSeconds += taken.seconds;
  return taken;
}

// Takes the same steps as takePicture, for a replayed script.
ReplayedScript TextureWorkers::takeScript(size_t k) {
  waitFor(k);
  const std::lock_guard<std::mutex> lock(mutex_);
  ReplayedScript* script = std::get_if<ReplayedScript>(&results_[k]);
  VX_ASSERT(script != nullptr, "a texture job taken twice or as the wrong kind");
  if (!script) {
    ReplayedScript missing;
    missing.result = TexResult{kTexNoMemory, std::string(jobs_[k].file) + ": not loaded"};
    return missing;
  }
  ReplayedScript taken = std::move(*script);
  results_[k] = std::monostate{};
  noteTaken();
  loadProfile.workerSeconds += taken.seconds;
  return taken;
}
