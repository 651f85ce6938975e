// The preview worker delivering Qt images: each finished picture becomes a
// QImage that owns its pixels, still on the worker.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "apps/viewer/preview_worker.h"
#include "apps/viewer/qop_string.h"

namespace vemra::viewer::qt {

// A preview as a Qt image that owns its pixels (32-bit, as Qt draws fastest).
QImage toQImage(PreviewImage&& image);

using RenderRequest = viewer::RenderRequest;

class PreviewRenderer {
 public:
  using Request = RenderRequest;
  // deliver runs on the worker with each finished image and its request number.
  using Deliver = std::function<void(QImage image, std::uint64_t generation)>;

  // The worker shares the model, so the model outlives any render; the
  // model takes renders in turn, so renderNow waits for one in progress.
  PreviewRenderer(std::shared_ptr<QopString> model, Deliver deliver)
      : worker_([model = std::move(model)](const Request& r) { return model->getImage(r.background, r.layer, r.white); },
                [deliver = std::move(deliver)](PreviewImage image, std::uint64_t generation) {
          deliver(toQImage(std::move(image)), generation);
        }) {}

  std::uint64_t request(const Request& r) { return worker_.request(r); }
  QImage renderNow(const Request& r) { return toQImage(worker_.renderNow(r)); }
  bool isLatest(std::uint64_t generation) const { return worker_.isLatest(generation); }
  bool idle() const { return worker_.idle(); }
  int workerRenders() const { return worker_.workerRenders(); }

 private:
  PreviewWorker worker_;
};

}  // namespace vemra::viewer::qt
