#pragma once

#include <string>

namespace devsim {

// What an event clip holds.
struct ClipOptions {
  double seconds = 5;
  int width = 640;
  int height = 360;
  int fps = 15;
  int toneHz = 440;   // a sine tone on the AAC track; 0: no sound track
  bool mov = false;   // QuickTime instead of MP4
  int clockwise = 0;  // degrees the player turns the picture (the display matrix); 0: none
  int grain = 0;      // luma noise amplitude: camera-like detail, which costs what it decodes
};

// A clip as the devices keep them: the moving test pattern in H.264 and, unless turned off, a
// tone in AAC, in an MP4 (or MOV) file. Returns its bytes; throws std::runtime_error when the
// encoders or the muxer fail.
std::string makeClip(const ClipOptions& options);

}  // namespace devsim
