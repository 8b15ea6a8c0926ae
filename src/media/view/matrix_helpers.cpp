/*
 * Builds 4 x 4 transforms for column vectors, with translation in elements 12 to 14. The loaders
 * clear the output first and then set just the elements that differ from zero, so out may arrive
 * uninitialised but must have room for 16 floats.
 */
#include "media/view/matrix_helpers.h"

#include <cmath>
#include <cstring>

namespace media {
namespace {

void zero(float* out) { std::memset(out, 0, 16 * sizeof(float)); }

}  // namespace

void mat4f_LoadIdentity(float* out) {
  zero(out);
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void mat4f_LoadScale(const Vec3f& s, float* out) {
  zero(out);
  out[0] = s.x;
  out[5] = s.y;
  out[10] = s.z;
  out[15] = 1.0f;
}

void mat4f_LoadXRotation(float radians, float* out) {
  const float c = cosf(radians), s = sinf(radians);
  zero(out);
  out[0] = 1.0f;
  out[5] = c;
  out[6] = s;
  out[9] = -s;
  out[10] = c;
  out[15] = 1.0f;
}

void mat4f_LoadYRotation(float radians, float* out) {
  const float c = cosf(radians), s = sinf(radians);
  zero(out);
  out[0] = c;
  out[2] = -s;
  out[5] = 1.0f;
  out[8] = s;
  out[10] = c;
  out[15] = 1.0f;
}

void mat4f_LoadZRotation(float radians, float* out) {
  const float c = cosf(radians), s = sinf(radians);
  zero(out);
  // The first column is where the x axis lands: at 90 degrees (1, 0) goes to (0, 1), a
  // counterclockwise turn.
  out[0] = c;
  out[1] = s;
  out[4] = -s;
  out[5] = c;
  out[10] = 1.0f;
  out[15] = 1.0f;
}

void mat4f_LoadTranslation(const Vec3f& t, float* out) {
  mat4f_LoadIdentity(out);
  out[12] = t.x;
  out[13] = t.y;
  out[14] = t.z;
}

void mat4f_LoadPerspective(float fovRadians, float aspect, float zNear, float zFar, float* out) {
  const float f = 1.0f / tanf(fovRadians / 2.0f);
  zero(out);
  out[0] = f / aspect;
  out[5] = f;
  out[10] = (zFar + zNear) / (zNear - zFar);
  // Puts -z into w, so the later division shrinks distant points. Depth -zNear ends at -1 and
  // -zFar at 1; equal planes would divide by zero.
  out[11] = -1.0f;
  out[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

void mat4f_LoadOrtho(float left, float right, float bottom, float top, float zNear, float zFar,
                     float* out) {
  zero(out);
  // Each range maps to -1..1: with bottom -1.5 and top 1.5 the y factor is 2/3, so 0.5 becomes
  // 0.333. Opposite bounds must differ.
  out[0] = 2.0f / (right - left);
  out[5] = 2.0f / (top - bottom);
  out[10] = -2.0f / (zFar - zNear);
  out[12] = -(right + left) / (right - left);
  out[13] = -(top + bottom) / (top - bottom);
  out[14] = -(zFar + zNear) / (zFar - zNear);
  out[15] = 1.0f;
}

void mat4f_MultiplyMat4f(const float* a, const float* b, float* out) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      // Computes a x b, so b acts on a vector first. Writing out while reading the inputs is why
      // they may not overlap.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  }
}

}  // namespace media
