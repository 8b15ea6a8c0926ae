#pragma once

#include <QImage>
#include <QString>

// The first picture of the video file at `path`, turned as the file asks to be shown (its
// display rotation and pixel aspect); null when the file has no decodable video.
QImage videoFirstFrame(const QString& path);
