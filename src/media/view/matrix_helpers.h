#pragma once

namespace media {

// 4 x 4 single-precision matrices in column-major order (element = column x 4 + row), as the
// fixed-function pipeline takes them. Angles in radians. Each writes every element of out,
// which must not be one of the inputs.
struct Vec3f {
  float x, y, z;
};

void mat4f_LoadIdentity(float* out);
void mat4f_LoadScale(const Vec3f& s, float* out);
void mat4f_LoadXRotation(float radians, float* out);
void mat4f_LoadYRotation(float radians, float* out);
void mat4f_LoadZRotation(float radians, float* out);
void mat4f_LoadTranslation(const Vec3f& t, float* out);
void mat4f_LoadPerspective(float fovRadians, float aspect, float zNear, float zFar, float* out);
void mat4f_LoadOrtho(float left, float right, float bottom, float top, float zNear, float zFar,
                     float* out);
void mat4f_MultiplyMat4f(const float* a, const float* b, float* out);

}  // namespace media
