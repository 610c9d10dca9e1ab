// Unit quaternions for orientations: the converter composes and interpolates rotation
// samples with them, the engine turns them into matrices. Right-handed: a quaternion of
// axis a and angle t turns counter-clockwise about a, looking down a towards the origin.
#pragma once

#include <cmath>

namespace vekmath {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

inline Quaternion FromAxisAngle(float ax, float ay, float az, float angle)
{
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(length > 0.0f) || angle == 0.0f) return {};
    const float s = std::sin(angle * 0.5f) / length;
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// a after b: turning by the product turns by b first, then by a.
inline Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

inline float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Unit length; what is not a usable quaternion (zero, not finite) becomes no turn.
inline Quaternion Normalized(const Quaternion& q)
{
    const float length = std::sqrt(Dot(q, q));
    if (!(length > 1e-6f) || !std::isfinite(length)) return {};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Along the shortest arc from a (t = 0) to b (t = 1).
inline Quaternion Slerp(const Quaternion& a, Quaternion b, float t)
{
    float cosine = Dot(a, b);
    if (cosine < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa = 1.0f - t, wb = t;
    if (cosine < 0.9995f) {
        const float angle = std::acos(cosine), sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    return Normalized({wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

inline void Rotate(const Quaternion& q, float& x, float& y, float& z)
{
    const Quaternion turned = Multiply(Multiply(q, {x, y, z, 0.0f}), Conjugate(q));
    x = turned.x;
    y = turned.y;
    z = turned.z;
}

// The rotation as 16 floats in OpenGL order (column c, row r at 4c + r).
inline void ToMatrix(const Quaternion& q, float* m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y + z * w), m[2] = 2 * (x * z - y * w), m[3] = 0;
    m[4] = 2 * (x * y - z * w), m[5] = 1 - 2 * (x * x + z * z), m[6] = 2 * (y * z + x * w), m[7] = 0;
    m[8] = 2 * (x * z + y * w), m[9] = 2 * (y * z - x * w), m[10] = 1 - 2 * (x * x + y * y), m[11] = 0;
    m[12] = m[13] = m[14] = 0, m[15] = 1;
}

// From the three columns of a rotation matrix (the images of the x, y and z axes), which
// are made unit length first.
inline Quaternion FromColumns(const float* cx, const float* cy, const float* cz)
{
    auto unit = [](const float* c, float* out) {
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? c[i] / length : 0.0f;
    };
    float a[3], b[3], c[3];
    unit(cx, a), unit(cy, b), unit(cz, c);
    // m[row][column]: column j is the image of axis j.
    const float m00 = a[0], m10 = a[1], m20 = a[2], m01 = b[0], m11 = b[1], m21 = b[2], m02 = c[0], m12 = c[1],
                m22 = c[2];
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalized(q);
}

}  // namespace vekmath
