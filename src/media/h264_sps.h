#pragma once

namespace media {

// Bit reads from an H.264 parameter set, most significant bit first. pos counts bits from the
// start of buf. A read that would pass the end of the len bytes reads nothing, returns 0 and
// moves pos past the end, so one check after a run of reads tells whether they all fitted.
unsigned u(int bits, const unsigned char* buf, int len, int* pos);
unsigned Ue(const unsigned char* buf, int len, int* pos);
int Se(const unsigned char* buf, int len, int* pos);

// Picture size in whole macroblocks from a sequence parameter set NAL unit (buf starts at the
// NAL header; emulation-prevention bytes must already be removed). False for another NAL
// type or a parameter set that ends early or does not parse.
bool h264_decode_seq_parameter_set(const unsigned char* buf, int len, int* width, int* height);

}  // namespace media
