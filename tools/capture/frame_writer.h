// Frames handed to a sink on a thread of their own, so that the next frame renders while the last
// one is encoded or written. A few buffers go round: the renderer reads a frame into a free one
// and submits it; the writer writes it and gives it back. Nothing is allocated per frame, and the
// frames reach the sink in the order they were submitted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "frame_sink.h"

class FrameWriter {
 public:
  // `buffers` (at least 1) frames of width * height * 3 bytes.
  FrameWriter(FrameSink& sink, int width, int height, int buffers);
  ~FrameWriter();  // finish()
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // A buffer for the next frame, once the writer has one free; nullptr after a write failed.
  uint8_t* nextBuffer();
  // Hands the buffer of the last nextBuffer to the writer.
  void submit();
  // True once a write has failed (the sink holds the message); frames after it are not written.
  bool failed();
  // Waits until every submitted frame is written and stops the writer; false when a write failed.
  bool finish();

 private:
  void work();

  FrameSink& sink_;
  int width_, height_;
  std::vector<std::vector<uint8_t>> buffers_;
  std::deque<size_t> free_, full_;
  size_t current_ = SIZE_MAX;  // taken by nextBuffer, not yet submitted
  bool closing_ = false;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};
