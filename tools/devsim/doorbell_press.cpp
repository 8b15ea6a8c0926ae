/*
 * Renders stills of the camera's picture and turns a doorbell press into a stored still and a push
 * to the users concerned. A press, called directly or through the control route, finds the
 * doorbell, renders, stores the still under a fresh id and then sends; the image route looks the
 * still up by that id. install must run before the first press, since it sets the origin that goes
 * into the push.
 */
#include "doorbell_press.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "test_pattern_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace devsim {
namespace {

template <class T, void (*Free)(T**)>
struct Freed {
  // The libav free functions take the address of a pointer in order to null it; the deleter passes
  // that of its own copy.
  void operator()(T* p) const { Free(&p); }
};
using Context = std::unique_ptr<AVCodecContext, Freed<AVCodecContext, avcodec_free_context>>;
using Frame = std::unique_ptr<AVFrame, Freed<AVFrame, av_frame_free>>;
using Packet = std::unique_ptr<AVPacket, Freed<AVPacket, av_packet_free>>;

Context open(const AVCodec* codec, const std::function<void(AVCodecContext*)>& setUp = {}) {
  if (!codec) throw std::runtime_error("codec missing");
  Context context(avcodec_alloc_context3(codec));
  // Must come before avcodec_open2, which needs an encoder's size, pixel format and time base
  // already set.
  if (setUp) setUp(context.get());
  if (avcodec_open2(context.get(), codec, nullptr) < 0) throw std::runtime_error("codec open");
  return context;
}

// The camera's picture at that time: one key frame of its stream, decoded.
Frame decodedPicture(uint64_t timeUs) {
  TestPatternEncoder camera({.startTimeUs = timeUs});
  const EncodedFrame encoded = camera.next();
  Context decoder = open(avcodec_find_decoder(AV_CODEC_ID_H264));
  Packet packet(av_packet_alloc());
  av_new_packet(packet.get(), static_cast<int>(encoded.bytes.size()));
  std::copy(encoded.bytes.begin(), encoded.bytes.end(), packet->data);
  Frame picture(av_frame_alloc());
  // The null packet marks the end of the stream, so the decoder gives out its single picture
  // instead of waiting for more input.
  if (avcodec_send_packet(decoder.get(), packet.get()) < 0 ||
      avcodec_send_packet(decoder.get(), nullptr) < 0 ||
      avcodec_receive_frame(decoder.get(), picture.get()) < 0) {
    throw std::runtime_error("test pattern does not decode");
  }
  return picture;
}

}  // namespace

std::string testPatternJpeg(uint64_t timeUs) {
  Frame picture = decodedPicture(timeUs);
  Context encoder = open(avcodec_find_encoder(AV_CODEC_ID_MJPEG), [&](AVCodecContext* c) {
    c->width = picture->width;
    c->height = picture->height;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->time_base = {1, 15};
  });
  picture->pts = 0;
  // The frame's format has to agree with the pix_fmt the encoder was opened with; only the label
  // changes, the samples stay as decoded.
  picture->format = AV_PIX_FMT_YUVJ420P;
  Packet jpeg(av_packet_alloc());
  if (avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
      avcodec_receive_packet(encoder.get(), jpeg.get()) < 0) {
    throw std::runtime_error("still does not encode");
  }
  // Built with an explicit size, since JPEG data contains zero bytes.
  return std::string(reinterpret_cast<const char*>(jpeg->data), jpeg->size);
}

void DoorbellPresses::install(HttpsServer& cloud, std::function<std::string()> base) {
  base_ = std::move(base);
  // The routes keep this object's address, so it must outlive their use.
  cloud.route("GET", "/images/press/{name}", [this](const HttpRequest& r) { return still(r); });
  cloud.route("POST", "/devsim/press/{uid}", [this](const HttpRequest& r) {
    const std::string payload = press(r.params.at("uid"));
    return payload.empty() ? HttpResponse::json(R"({"message":"no such doorbell"})", 404)
                           : HttpResponse::json(payload);
  });
}

std::string DoorbellPresses::press(const std::string& uid) {
  std::optional<CloudDevice> doorbell;
  for (const auto& d : devices_.devices()) {
    if (d.uid == uid && d.device == "1") doorbell = d;
  }
  if (!doorbell) return {};
  const std::string guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Rendered before the lock is taken, so that encoding holds up neither other presses nor
  // requests for stills.
  const std::string still =
      testPatternJpeg(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  bool twice = false;
  {
    std::lock_guard lock(mutex_);
    // Stored before any push goes out, because a client may fetch the address as soon as it has
    // the push.
    stills_[guid] = still;
    twice = twice_;
    ++presses_;
  }
  const QJsonObject payload{
      {"uid", QString::fromStdString(uid)},
      {"guid", QString::fromStdString(guid)},
      {"device", "1"},
      {"other", QString::fromStdString(base_() + "/images/press/" + guid + ".jpg")},
      {"aps", QJsonObject{{"name", QString::fromStdString(doorbell->name)}}}};
  const std::string json = QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString();
  std::vector<int64_t> users{doorbell->ownerId};
  for (const auto& share : devices_.shares()) {
    if (share.uid == uid) users.push_back(share.userId);
  }
  for (const int64_t id : users) {
    const auto account = accounts_.byId(id);
    // A user without an account is passed over; the rest still get the push.
    if (!account) continue;
    // Both copies carry the same JSON and so the same guid, and the press was counted once.
    for (int i = twice ? 2 : 1; i > 0; --i) send_(account->username, json);
  }
  return json;
}

void DoorbellPresses::setSendTwice(bool twice) {
  std::lock_guard lock(mutex_);
  twice_ = twice;
}

int DoorbellPresses::presses() const {
  std::lock_guard lock(mutex_);
  return presses_;
}

HttpResponse DoorbellPresses::still(const HttpRequest& request) const {
  std::string name = request.params.at("name");
  // The suffix is optional: "abc.jpg" and "abc" find the same still.
  if (name.ends_with(".jpg")) name.resize(name.size() - 4);
  std::lock_guard lock(mutex_);
  const auto it = stills_.find(name);
  if (it == stills_.end()) return HttpResponse(404, "text/plain", "no still");
  return HttpResponse(200, "image/jpeg", it->second);
}

}  // namespace devsim
