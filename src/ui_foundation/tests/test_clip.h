#pragma once

#include <QString>

// Writes a short MP4 (MPEG-4 part 2, a few frames) whose stored pictures are `width` × `height`
// with the top half red and the bottom half blue, tagged to be shown turned clockwise by
// `clockwise` degrees (as a phone tags what it filmed held upright: 90). Returns false when
// FFmpeg refuses.
bool writeTestClip(const QString& path, int width, int height, int clockwise);
