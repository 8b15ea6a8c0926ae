#pragma once

#include <QImage>
#include <QUrl>
#include <cstdint>
#include <functional>

#include "web_image_manager.h"

namespace platform {

// The picture load of one view: a new URL cancels the previous load, and a picture is shown
// only while its URL is still the view's, so a reused row never shows its previous device's.
class WebImageLoader {
 public:
  explicit WebImageLoader(WebImageManager& manager = WebImageManager::shared())
      : manager_(manager) {}
  ~WebImageLoader() { cancel(); }
  WebImageLoader(const WebImageLoader&) = delete;
  WebImageLoader& operator=(const WebImageLoader&) = delete;

  // `show` gets the picture, or a null image when it could not be had.
  void setImageWithURL(const QUrl& url, std::function<void(const QImage&)> show,
                       unsigned options = 0);
  void cancel();
  const QUrl& url() const { return url_; }

 private:
  WebImageManager& manager_;
  QUrl url_;
  uint64_t pending_ = 0;
};

}  // namespace platform
