// Blur benchmark: GaussianBlur::apply on a 1024 x 1024 ARGB image against
// Qt's own blur (the one QGraphicsBlurEffect draws with, at its quality
// setting: two passes of an exponential blur that fades out at the given
// radius; the floor), and against a three-box blur (three box passes each
// way, sized to approximate the same Gaussian, with sliding sums and
// row-contiguous access), at several radii. The Gaussian uses sigma =
// radius / 2, as the avatar's 5 / 2 does. Each blur starts from the same
// ARGB image and converts to and from the form it works in.
//
//   nvclass-bench-blur [runs]      median of `runs` blurs per cell (default 7)

#include "BenchArguments.h"
#include "widgets/GaussianBlur.h"

#include <QElapsedTimer>
#include <QImage>
#include <QtWidgets/qtwidgetsglobal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Qt's blur, exported by Qt Widgets for its effects (not in its headers).
QT_BEGIN_NAMESPACE
Q_WIDGETS_EXPORT void qt_blurImage(
    QImage& blurImage, qreal radius, bool quality, int transposed = 0);
QT_END_NAMESPACE

namespace {

constexpr int kSide = 1024;
constexpr int kChannels = 4;

QImage TestImage()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    quint32 seed = 2024;
    for (int y = 0; y < kSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgba(x & 0xff, y & 0xff, (seed >> 24) & 0xff, ((x ^ y) & 64) ? 255 : 128);
        }
    }
    return image;
}

// Box radii of three passes whose combination approximates a Gaussian of
// the given sigma (the widths are the odd integers around the ideal width).
std::vector<int> BoxRadii(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m
        = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::vector<int> radii;
    for (int i = 0; i < 3; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

// One horizontal box pass over every row, edges clamped.
void BoxRows(const uchar* src, uchar* dst, int w, int h, int r)
{
    const float scale = 1.0f / (2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const uchar* in = src + size_t(y) * w * kChannels;
        uchar* out = dst + size_t(y) * w * kChannels;
        for (int c = 0; c < kChannels; ++c) {
            int sum = 0;
            for (int i = -r - 1; i < r; ++i)
                sum += in[std::clamp(i, 0, w - 1) * kChannels + c];
            for (int x = 0; x < w; ++x) {
                sum += in[std::min(x + r, w - 1) * kChannels + c]
                    - in[std::max(x - r - 1, 0) * kChannels + c];
                out[x * kChannels + c] = uchar(sum * scale + 0.5f);
            }
        }
    }
}

// One vertical box pass: a running sum per channel value, slid down the rows.
void BoxColumns(const uchar* src, uchar* dst, int w, int h, int r, std::vector<int>& sums)
{
    const int count = w * kChannels;
    const float scale = 1.0f / (2 * r + 1);
    std::fill(sums.begin(), sums.end(), 0);
    auto row = [&](int y) { return src + size_t(std::clamp(y, 0, h - 1)) * count; };
    for (int y = -r - 1; y < r; ++y) {
        const uchar* in = row(y);
        for (int i = 0; i < count; ++i)
            sums[i] += in[i];
    }
    for (int y = 0; y < h; ++y) {
        const uchar* add = row(y + r);
        const uchar* sub = row(y - r - 1);
        uchar* out = dst + size_t(y) * count;
        for (int i = 0; i < count; ++i) {
            sums[i] += add[i] - sub[i];
            out[i] = uchar(sums[i] * scale + 0.5f);
        }
    }
}

QImage ThreeBoxBlur(const QImage& image, double sigma)
{
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), a.format());
    std::vector<int> sums(size_t(a.width()) * kChannels);
    for (int r : BoxRadii(sigma)) {
        BoxRows(a.constBits(), b.bits(), a.width(), a.height(), r);
        BoxColumns(b.constBits(), a.bits(), a.width(), a.height(), r, sums);
    }
    return a.convertToFormat(image.format());
}

QImage QtBlur(const QImage& image, qreal radius)
{
    QImage blurred = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qt_blurImage(blurred, radius, true);
    return blurred.convertToFormat(image.format());
}

template <typename Blur> double MedianMs(int runs, Blur blur)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage out = blur();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (out.isNull())
            std::abort();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    BenchArguments arguments(argc, argv, "[runs]   (runs of each blur, 7 by default)");
    const int runs = arguments.TakeCount(7);
    arguments.Finish();
    const QImage image = TestImage();
    std::printf("1024 x 1024 ARGB32, median of %d runs (ms)\n", runs);
    std::printf("%6s %7s %10s %10s %10s %10s %10s\n", "radius", "sigma", "gaussian", "Qt blur",
        "3-box", "vs Qt", "vs 3-box");
    for (int radius : { 1, 2, 3, 5, 8, 12, 16, 24, 32 }) {
        const float sigma = radius / 2.0f;
        const GaussianBlur gaussian(radius, sigma);
        const double ours = MedianMs(runs, [&] { return gaussian.apply(image); });
        const double qt = MedianMs(runs, [&] { return QtBlur(image, radius); });
        const double box = MedianMs(runs, [&] { return ThreeBoxBlur(image, sigma); });
        std::printf("%6d %7.1f %10.2f %10.2f %10.2f %10.2f %10.2f\n", radius, sigma, ours, qt, box,
            ours / qt, ours / box);
    }
    return 0;
}
