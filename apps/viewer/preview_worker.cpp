// The per-document preview worker.
#include "apps/viewer/preview_worker.h"

namespace vemra::viewer {

// Renders one job at a time on a worker thread, fed from a single slot that each request
// overwrites. request and renderNow both raise latest_, and a finished render whose number no
// longer equals it is dropped. The mutex guards the slot, the counters and the rendering flag, and
// is released while render_ and deliver_ run.
PreviewWorker::PreviewWorker(Render render, Deliver deliver)
    : render_(std::move(render)), deliver_(std::move(deliver)), worker_([this](std::stop_token s) { run(s); }) {}

PreviewWorker::~PreviewWorker() {
  worker_.request_stop();
  wake_.notify_all();
}

std::uint64_t PreviewWorker::request(const RenderRequest& r) {
  std::lock_guard lock(mutex_);
  pending_ = std::make_pair(r, ++latest_);
  wake_.notify_all();
  return latest_;
}

PreviewImage PreviewWorker::renderNow(const RenderRequest& r) {
  {
    std::lock_guard lock(mutex_);
    ++latest_;
    pending_.reset();
  }
  return render_(r);
}

bool PreviewWorker::isLatest(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return generation == latest_;
}

bool PreviewWorker::idle() const {
  std::lock_guard lock(mutex_);
  return !pending_ && !rendering_;
}

int PreviewWorker::workerRenders() const {
  std::lock_guard lock(mutex_);
  return workerRenders_;
}

void PreviewWorker::run(std::stop_token stop) {
  for (;;) {
    std::pair<RenderRequest, std::uint64_t> job;
    {
      std::unique_lock lock(mutex_);
      // Ending: a request still waiting is not started.
      if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); }) || stop.stop_requested()) return;
      job = *pending_;
      pending_.reset();
      // Set under the same lock that empties the slot, so idle() cannot report true between taking
      // a job and rendering it.
      rendering_ = true;
    }
    PreviewImage image = render_(job.first);
    if (!stop.stop_requested() && isLatest(job.second)) deliver_(std::move(image), job.second);
    std::lock_guard lock(mutex_);
    rendering_ = false;
    ++workerRenders_;
  }
}

}  // namespace vemra::viewer
