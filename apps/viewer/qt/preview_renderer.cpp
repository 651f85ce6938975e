// The per-document preview worker.
#include "apps/viewer/qt/preview_renderer.h"

#include <vector>

namespace vemra::viewer::qt {

QImage toQImage(PreviewImage&& image) {
  if (image.width <= 0 || image.height <= 0) return QImage();
  auto* pixels = new std::vector<std::uint8_t>(std::move(image.rgb));
  return QImage(
      pixels->data(), image.width, image.height, static_cast<qsizetype>(image.width) * 3, QImage::Format_RGB888,
      [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, pixels);
}

PreviewRenderer::PreviewRenderer(std::shared_ptr<QopString> model, Deliver deliver)
    : model_(std::move(model)), deliver_(std::move(deliver)), worker_([this](std::stop_token s) { run(s); }) {}

PreviewRenderer::~PreviewRenderer() {
  worker_.request_stop();
  wake_.notify_all();
}

std::uint64_t PreviewRenderer::request(const Request& r) {
  std::lock_guard lock(mutex_);
  pending_ = std::make_pair(r, ++latest_);
  wake_.notify_all();
  return latest_;
}

QImage PreviewRenderer::renderNow(const Request& r) {
  {
    std::lock_guard lock(mutex_);
    ++latest_;
    pending_.reset();
  }
  // The model takes renders in turn, so this waits for one in progress.
  return toQImage(model_->getImage(r.background, r.layer, r.white));
}

bool PreviewRenderer::isLatest(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return generation == latest_;
}

bool PreviewRenderer::idle() const {
  std::lock_guard lock(mutex_);
  return !pending_ && !rendering_;
}

int PreviewRenderer::workerRenders() const {
  std::lock_guard lock(mutex_);
  return workerRenders_;
}

void PreviewRenderer::run(std::stop_token stop) {
  for (;;) {
    std::pair<Request, std::uint64_t> job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
      job = *pending_;
      pending_.reset();
      rendering_ = true;
    }
    QImage image = toQImage(model_->getImage(job.first.background, job.first.layer, job.first.white));
    if (!stop.stop_requested() && isLatest(job.second)) deliver_(std::move(image), job.second);
    std::lock_guard lock(mutex_);
    rendering_ = false;
    ++workerRenders_;
  }
}

}  // namespace vemra::viewer::qt
