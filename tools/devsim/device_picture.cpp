/*
 * Paints small scenes with QPainter and returns them as encoded image bytes. The kind picks the
 * scene and a base colour, and a hash of the uid shifts that colour's hue before the scene
 * function draws with it. Scenes are painted back to front, so the order of the draw calls decides
 * what covers what. The event snapshot decodes such a picture, adds its marks and encodes it
 * again.
 */
#include "device_picture.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <functional>

namespace devsim {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

void frontDoor(QPainter& p, const QColor& accent) {
  p.fillRect(0, 0, kWidth, kHeight, QColor(226, 214, 196));
  for (int y = 18; y < 200; y += 22) p.fillRect(0, y, kWidth, 1, QColor(206, 192, 172));
  p.setBrush(QColor(120, 120, 116));
  p.drawRect(0, 200, kWidth, 40);  // the step
  p.setBrush(accent.darker(160));
  p.drawRoundedRect(QRectF(108, 30, 104, 172), 4, 4);  // the door frame
  p.setBrush(accent);
  p.drawRect(QRectF(116, 38, 88, 162));
  p.setBrush(accent.lighter(115));
  // Four panels of 30 by 58, at x 126 and 164 and y 52 and 124, inside the door's 88 by 162.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) p.drawRect(QRectF(126 + col * 38, 52 + row * 72, 30, 58));
  p.setBrush(QColor(214, 180, 70));
  p.drawEllipse(QPointF(192, 124), 5, 5);  // the knob
  p.setBrush(QColor(150, 84, 52));
  p.drawRoundedRect(QRectF(120, 206, 80, 14), 3, 3);  // the mat
  p.setBrush(QColor(170, 100, 70));
  p.drawRect(QRectF(252, 160, 34, 40));  // a plant pot
  p.setBrush(QColor(72, 140, 76));
  p.drawEllipse(QRectF(240, 112, 58, 56));
}

void gardenGate(QPainter& p, const QColor& accent) {
  QLinearGradient sky(0, 0, 0, 90);
  sky.setColorAt(0, QColor(150, 198, 236));
  sky.setColorAt(1, QColor(214, 232, 244));
  p.fillRect(0, 0, kWidth, 90, sky);
  p.fillRect(0, 90, kWidth, 110, QColor(66, 122, 66));  // the hedge
  p.setBrush(QColor(86, 146, 80));
  // Starting left of the picture and stepping 26 for a width of 34 makes the bumps overlap and
  // leaves no gap at the edge.
  for (int x = -10; x < kWidth; x += 26) p.drawEllipse(QRectF(x, 78, 34, 26));
  p.fillRect(0, 200, kWidth, 40, QColor(188, 170, 138));  // the path
  p.setBrush(accent);
  // Six slats at x 100 to 200, 16 wide with gaps of 4; the two rails drawn next run from 96 to 224
  // and cover them.
  for (int x = 100; x < 220; x += 20) p.drawRoundedRect(QRectF(x, 70, 16, 136), 3, 3);
  p.drawRect(QRectF(96, 96, 128, 10));
  p.drawRect(QRectF(96, 170, 128, 10));
  p.setBrush(QColor(60, 60, 64));
  p.drawRoundedRect(QRectF(196, 118, 20, 34), 3, 3);  // the lock
  p.setBrush(QColor(120, 200, 120));
  p.drawEllipse(QPointF(206, 127), 2.5, 2.5);
}

void livingRoom(QPainter& p, const QColor& accent) {
  p.fillRect(0, 0, kWidth, kHeight, QColor(236, 230, 220));
  p.fillRect(0, 188, kWidth, 52, QColor(170, 130, 96));  // the floor
  // Gradient points are in picture coordinates, not relative to the filled shape, so 30 to 130
  // matches the pane's top and bottom.
  QLinearGradient day(0, 30, 0, 130);
  day.setColorAt(0, QColor(172, 212, 240));
  day.setColorAt(1, QColor(226, 240, 250));
  p.setBrush(QColor(250, 250, 248));
  p.drawRect(QRectF(28, 24, 112, 112));  // the window
  p.fillRect(QRectF(34, 30, 100, 100), day);
  p.fillRect(QRectF(83, 30, 2, 100), QColor(250, 250, 248));
  p.fillRect(QRectF(34, 79, 100, 2), QColor(250, 250, 248));
  p.setBrush(accent);
  p.drawRoundedRect(QRectF(160, 128, 140, 64), 10, 10);  // the sofa
  p.setBrush(accent.darker(115));
  p.drawRoundedRect(QRectF(152, 148, 22, 48), 6, 6);
  p.drawRoundedRect(QRectF(286, 148, 22, 48), 6, 6);
  p.setBrush(accent.lighter(125));
  p.drawRoundedRect(QRectF(176, 140, 50, 26), 6, 6);
  p.drawRoundedRect(QRectF(234, 140, 50, 26), 6, 6);
  p.setBrush(QColor(70, 70, 70));
  p.drawRect(QRectF(60, 150, 4, 40));  // a lamp
  p.setBrush(QColor(250, 228, 170));
  p.drawPolygon(
      QPolygonF({QPointF(46, 150), QPointF(78, 150), QPointF(70, 128), QPointF(54, 128)}));
}

void street(QPainter& p, const QColor& accent) {
  QLinearGradient sky(0, 0, 0, 130);
  sky.setColorAt(0, QColor(120, 168, 214));
  sky.setColorAt(1, QColor(222, 232, 240));
  p.fillRect(0, 0, kWidth, 130, sky);
  const QColor houses[] = {accent, QColor(200, 186, 160), accent.lighter(130),
                           QColor(170, 160, 150)};
  for (int i = 0; i < 4; ++i) {
    // The houses start at x -6, 76, 158 and 240, 6 apart, and their tops alternate between 62 and
    // 76. Each wall's height is 130 less its top, so all stand on the pavement line.
    const qreal x = i * 82 - 6;
    const qreal top = 62 + (i % 2) * 14;
    p.setBrush(houses[i]);
    p.drawRect(QRectF(x, top, 76, 130 - top));
    p.setBrush(houses[i].darker(130));
    p.drawPolygon(
        QPolygonF({QPointF(x - 4, top), QPointF(x + 38, top - 26), QPointF(x + 80, top)}));
    p.setBrush(QColor(250, 236, 180));
    p.drawRect(QRectF(x + 14, top + 16, 14, 14));
    p.drawRect(QRectF(x + 46, top + 16, 14, 14));
  }
  p.fillRect(0, 130, kWidth, 16, QColor(180, 180, 176));  // the pavement
  p.fillRect(0, 146, kWidth, 94, QColor(84, 86, 90));     // the road
  p.setBrush(QColor(236, 236, 230));
  for (int x = 8; x < kWidth; x += 56) p.drawRect(QRectF(x, 190, 32, 5));
}

}  // namespace

std::string devicePicturePng(int kind, const std::string& uid) {
  static const QColor accents[] = {{58, 96, 140}, {150, 108, 70}, {86, 120, 168}, {176, 92, 76}};
  // The same uid gives the same colour within a run; the standard does not promise equal hashes
  // between runs.
  const auto seed = static_cast<unsigned>(std::hash<std::string>{}(uid));
  // Clamping keeps the index inside the table: kind 0 counts as 1 and kind 9 as 4.
  const QColor base = accents[std::clamp(kind, 1, 4) - 1];
  // The shift runs from -20 to 19 degrees. Adding 360 before the modulo keeps the hue from going
  // negative: a hue of 10 shifted by -20 becomes 350.
  const QColor accent = QColor::fromHsv((base.hsvHue() + int(seed % 40) - 20 + 360) % 360,
                                        base.hsvSaturation(), base.value());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Without a pen the shapes get no outline, so the scenes set only brushes.
  painter.setPen(Qt::NoPen);
  switch (std::clamp(kind, 1, 4)) {
    case 1:
      frontDoor(painter, accent);
      break;
    case 2:
      gardenGate(painter, accent);
      break;
    case 3:
      livingRoom(painter, accent);
      break;
    default:
      street(painter, accent);
      break;
  }
  // The lens darkens the corners, as a small camera's stills do.
  QRadialGradient lens(QPointF(kWidth / 2.0, kHeight / 2.0), kWidth * 0.75);
  // The radius is 240, so the picture is untouched up to 132 from the centre. The corners lie 200
  // out, at 0.83 of the radius, and get an alpha of about 69, not the full 110.
  lens.setColorAt(0.55, QColor(0, 0, 0, 0));
  lens.setColorAt(1, QColor(0, 0, 0, 110));
  painter.fillRect(image.rect(), lens);
  // Painting has to be finished before the image is saved.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

}  // namespace devsim

namespace devsim {

std::string eventSnapshotJpeg(const std::string& uid, const std::string& id) {
  // A search from position 0 matches only at the start, so this is a prefix test. Other uids get
  // the front door, and kind 4 is not used here.
  const int kind = uid.rfind("PLLOCK", 0) == 0 ? 2 : uid.rfind("PLCAM", 0) == 0 ? 3 : 1;
  const std::string png = devicePicturePng(kind, uid);
  // fromRawData does not copy, so the PNG string has to outlive the decoding.
  QImage image = QImage::fromData(QByteArray::fromRawData(png.data(), qsizetype(png.size())), "PNG")
                     .convertToFormat(QImage::Format_RGB32);
  // The record's id as a row of marks in a corner (text would need a GUI application).
  {
    QPainter p(&image);
    // One to eight marks, running left from x 308 to at most 252 in a picture 320 wide. Different
    // ids can share a count.
    const int marks = int(std::hash<std::string>{}(id) % 8) + 1;
    for (int i = 0; i < marks; ++i) p.fillRect(image.width() - 12 - i * 8, 8, 5, 5, Qt::white);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes.toStdString();
}

}  // namespace devsim
