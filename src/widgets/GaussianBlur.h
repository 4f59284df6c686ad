#pragma once

#include <QImage>

#include <vector>

// Blurs an image with a normalised Gaussian kernel of 2 x radius + 1 weights,
// in two one-dimensional passes. Past the edges the image is mirrored with
// the edge pixel repeated (..., 1, 0 | 0, 1, ...); an image narrower than
// the radius is mirrored once and then clamped to its edge.
//
// The colour channels are blurred as they are stored, the alpha left out:
// the result is opaque, and a transparent pixel brings in the colour it
// stores (black, once premultiplied).
class GaussianBlur
{
public:
    // A negative radius is taken as 0 and one above kMaxRadius as
    // kMaxRadius. A sigma that is not a positive number gives the single
    // weight 1 (no blur). Each case logs a line.
    GaussianBlur(int radius, float sigma);

    static constexpr int kMaxRadius = 1024;

    void setRadius(int radius);
    int radius() const { return m_radius; }
    void setSigma(float sigma);
    float sigma() const { return m_sigma; }

    // The weights, which sum to 1; the centre one is kernel()[radius()].
    const std::vector<float>& kernel() const { return m_kernel; }

    // A null image gives a null image. Images in 32-bit RGB or ARGB come back
    // in their own format; others come back as premultiplied ARGB.
    QImage apply(const QImage& image) const;

    // The normal density exp(x^2 / (-2 sigma^2)) / sqrt(2 pi sigma^2).
    float gaussian(float x) const;

private:
    void computeKernel();

    std::vector<float> m_kernel;
    int m_radius = 0;
    float m_sigma = 0;
};
