#pragma once

namespace media {

// ITU-T G.711 on the full 16-bit scale. Device and talk sound use A-law (law 0); any other law
// value selects µ-law.
void G711Encoder(const short* pcm, char* out, int samples, int law);
void G711Decoder(short* pcm, const char* in, int samples, int law);

unsigned char _af_linear2alaw(int sample);
unsigned char _af_linear2ulaw(int sample);
short _af_alaw2linear(unsigned char code);
short _af_ulaw2linear(unsigned char code);

// Code conversion through the G.711 tables.
unsigned char alaw2ulaw(unsigned char code);
unsigned char ulaw2alaw(unsigned char code);

// Index of the first entry not below value, or size when there is none.
int search(int value, const short* table, int size);

}  // namespace media
