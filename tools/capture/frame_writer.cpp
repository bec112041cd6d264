/*
 * Passes frames from the rendering thread to the sink by moving buffer indices between two queues
 * under one mutex. An index goes from free_ to current_ in nextBuffer, to full_ in submit, and
 * back to free_ once work has written it. When no thread could be started, submit does the write
 * itself.
 */
#include "frame_writer.h"

#include <signal.h>

#include <system_error>

FrameWriter::FrameWriter(FrameSink& sink, int width, int height, int buffers)
    : sink_(sink), width_(width), height_(height) {
  if (buffers < 1) buffers = 1;
  buffers_.resize(static_cast<size_t>(buffers));
  for (size_t k = 0; k < buffers_.size(); ++k) {
    buffers_[k].resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    free_.push_back(k);
  }
  // The writer starts with every signal blocked: a stop signal lands on the rendering thread,
  // which looks for it once per frame.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: submit writes each frame itself.
  }
  // A new thread inherits its creator's signal mask, so the mask is restored only after the start,
  // and also when the start threw.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

FrameWriter::~FrameWriter() { finish(); }

uint8_t* FrameWriter::nextBuffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !free_.empty() || failed_; });
  if (failed_) return nullptr;
  current_ = free_.front();
  free_.pop_front();
  return buffers_[current_].data();
}

void FrameWriter::submit() {
  if (!thread_.joinable()) {
    if (current_ == SIZE_MAX) return;
    if (!sink_.write(buffers_[current_].data(), width_, height_)) failed_ = true;
    free_.push_back(current_);
    current_ = SIZE_MAX;
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (current_ == SIZE_MAX) return;
    full_.push_back(current_);
    current_ = SIZE_MAX;
  }
  changed_.notify_all();
}

bool FrameWriter::failed() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

bool FrameWriter::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return !failed_;
}

void FrameWriter::work() {
  for (;;) {
    size_t k = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !full_.empty() || closing_; });
      // After a failure the frames still queued are dropped; closing_ alone ends the loop only
      // once full_ has been drained.
      if (full_.empty() || failed_) return;
      k = full_.front();
      full_.pop_front();
    }
    // Written without the lock, so the renderer can fill and submit other buffers meanwhile. Index
    // k is in neither queue now, so nextBuffer cannot hand it out.
    const bool written = sink_.write(buffers_[k].data(), width_, height_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!written) failed_ = true;
      free_.push_back(k);
    }
    changed_.notify_all();
  }
}
