// The per-document preview worker.
#include "apps/viewer/preview_worker.h"

namespace vemra::viewer {

PreviewWorker::PreviewWorker(std::shared_ptr<QopString> model, Deliver deliver)
    : model_(std::move(model)), deliver_(std::move(deliver)), worker_([this](std::stop_token s) { run(s); }) {}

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
  // The model takes renders in turn, so this waits for one in progress.
  return model_->getImage(r.background, r.layer, r.white);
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
      if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
      job = *pending_;
      pending_.reset();
      rendering_ = true;
    }
    PreviewImage image = model_->getImage(job.first.background, job.first.layer, job.first.white);
    if (!stop.stop_requested() && isLatest(job.second)) deliver_(std::move(image), job.second);
    std::lock_guard lock(mutex_);
    rendering_ = false;
    ++workerRenders_;
  }
}

}  // namespace vemra::viewer
