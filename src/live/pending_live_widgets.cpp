/*
 * Logs requests for sounds, photos, confirmations and banners without carrying them out; the
 * callbacks given to confirm and showBanner are dropped unrun, and hideBanner does nothing.
 */
#include "live/pending_live_widgets.h"

#include "platform/dlog.h"

namespace live {

void playSound(const QString& name) { DLOG("sound %s", qUtf8Printable(name)); }
void saveToPhotos(const QImage& image) { DLOG("photo %dx%d", image.width(), image.height()); }
void confirm(QWidget*, const QString& title, const QString&, const QString&,
             std::function<void()>) {
  DLOG("confirmation %s not shown", qUtf8Printable(title));
}
void showBanner(const QString& title, const QString&, std::function<void()>) {
  DLOG("banner %s", qUtf8Printable(title));
}
void hideBanner(bool) {}

}  // namespace live
