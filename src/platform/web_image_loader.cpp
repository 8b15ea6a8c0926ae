#include "web_image_loader.h"

namespace platform {

void WebImageLoader::setImageWithURL(const QUrl& url, std::function<void(const QImage&)> show,
                                     unsigned options) {
  cancel();
  url_ = url;
  const uint64_t id = manager_.loadImage(url, options, [this, url, show](const QImage& image) {
    if (url != url_) return;
    pending_ = 0;
    show(image);
  });
  // An id of 0 means the picture was already shown; otherwise the load is still running.
  if (id != 0 && url_ == url) pending_ = id;
}

void WebImageLoader::cancel() {
  manager_.cancel(pending_);
  pending_ = 0;
  url_.clear();
}

}  // namespace platform
