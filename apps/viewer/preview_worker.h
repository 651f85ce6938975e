// Renders a document's preview on a worker thread of its own: the latest
// request wins (requests that arrive while a render runs replace each other,
// and a finished render older than the latest request is not delivered). The
// render function holds what it renders from (a document's model), so that
// outlives any render; it may run on the worker and on a caller at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "apps/viewer/preview_image.h"

namespace vemra::viewer {

// What to render: the garment colour (red in bits 0-7), the layer entry and
// whether the white alone is shown.
struct RenderRequest {
  std::uint32_t background = 0;
  int layer = 0;
  bool white = false;
  bool operator==(const RenderRequest&) const = default;
};

class PreviewWorker {
 public:
  using Render = std::function<PreviewImage(const RenderRequest& r)>;
  // deliver runs on the worker with each finished picture and its request number.
  using Deliver = std::function<void(PreviewImage image, std::uint64_t generation)>;

  PreviewWorker(Render render, Deliver deliver);
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  // Asks for a render on the worker; its request number.
  std::uint64_t request(const RenderRequest& r);
  // Renders on the calling thread (after any render in progress), making
  // every earlier request stale.
  PreviewImage renderNow(const RenderRequest& r);
  // Whether the number is that of the latest request.
  bool isLatest(std::uint64_t generation) const;
  // Whether no request waits and no render runs.
  bool idle() const;
  // Renders done on the worker (for tests).
  int workerRenders() const;

 private:
  void run(std::stop_token stop);

  Render render_;
  Deliver deliver_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<std::pair<RenderRequest, std::uint64_t>> pending_;
  bool rendering_ = false;
  std::uint64_t latest_ = 0;
  int workerRenders_ = 0;
  std::jthread worker_;  // last: it starts after and stops before the rest
};

}  // namespace vemra::viewer
