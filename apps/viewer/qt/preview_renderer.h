// Renders a document's preview on a worker thread of its own: the latest
// request wins (requests that arrive while a render runs replace each other,
// and a finished render older than the latest request is not shown). The
// worker shares the model, so the model outlives any render.
#pragma once

#include <QImage>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "apps/viewer/qop_string.h"

namespace vemra::viewer::qt {

// A preview as a Qt image that owns its pixels.
QImage toQImage(PreviewImage&& image);

// What to render: the garment colour (red in bits 0-7), the layer entry and
// whether the white alone is shown.
struct RenderRequest {
  std::uint32_t background = 0;
  int layer = 0;
  bool white = false;
};

class PreviewRenderer {
 public:
  using Request = RenderRequest;
  // deliver runs on the worker with each finished image and its request number.
  using Deliver = std::function<void(QImage image, std::uint64_t generation)>;

  PreviewRenderer(std::shared_ptr<QopString> model, Deliver deliver);
  ~PreviewRenderer();
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;

  // Asks for a render on the worker; its request number.
  std::uint64_t request(const Request& r);
  // Renders on the calling thread (after any render in progress), making
  // every earlier request stale.
  QImage renderNow(const Request& r);
  // Whether the number is that of the latest request.
  bool isLatest(std::uint64_t generation) const;
  // Whether no request waits and no render runs.
  bool idle() const;
  // Renders done on the worker (for tests).
  int workerRenders() const;

 private:
  void run(std::stop_token stop);

  std::shared_ptr<QopString> model_;
  Deliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<std::pair<Request, std::uint64_t>> pending_;
  bool rendering_ = false;
  std::uint64_t latest_ = 0;
  int workerRenders_ = 0;
  std::jthread worker_;  // last: it starts after and stops before the rest
};

}  // namespace vemra::viewer::qt
