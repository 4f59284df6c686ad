#include "widgets/GaussianBlur.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

// The per-row loops below are written for the compiler to vectorise. On x86
// a second copy is built for AVX2 and FMA and chosen at run time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define NVCLASS_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define NVCLASS_VECTOR_CLONES
#endif

namespace {

constexpr int kChannels = 4;
// Position of the alpha byte of a 32-bit pixel in memory.
constexpr int kAlpha = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
// Channel values summed in registers at once: eight AVX vectors, enough
// independent sums to keep the adder busy.
constexpr int kBlock = 64;

// The source index of position i past an edge: mirrored once with the edge
// pixel repeated, then clamped for images smaller than the radius.
int Mirror(int i, int size)
{
    if (i < 0)
        i = -i - 1;
    else if (i >= size)
        i = 2 * size - 1 - i;
    return std::clamp(i, 0, size - 1);
}

NVCLASS_VECTOR_CLONES
void Widen(const uchar* __restrict src, int count, float* __restrict out)
{
    for (int i = 0; i < count; ++i)
        out[i] = src[i];
}

// Source row y as floats, the channels as stored, with `radius` mirrored
// pixels each side.
void PadRow(const uchar* src, int width, int radius, float* padded)
{
    float* row = padded + kChannels * radius;
    Widen(src, kChannels * width, row);
    for (int j = 1; j <= radius; ++j) {
        std::copy_n(row + kChannels * Mirror(-j, width), kChannels, row - kChannels * j);
        std::copy_n(row + kChannels * Mirror(width - 1 + j, width), kChannels,
            row + kChannels * (width - 1 + j));
    }
}

// out[i] = sum over k of weights[k] * rows[k][i]: both passes reduce to this,
// the horizontal one with rows[k] = the padded row shifted by k pixels. The
// weights are symmetric, so rows k and taps - 1 - k share one multiply. The
// sums of a block stay in registers across all taps.
NVCLASS_VECTOR_CLONES
void WeightedSum(const float* const* rows, const float* weights, int taps, int count, float* out)
{
    const int centre = taps / 2;
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        float sum[kBlock];
        for (int j = 0; j < kBlock; ++j)
            sum[j] = weights[centre] * rows[centre][i + j];
        for (int k = 0; k < centre; ++k) {
            const float* before = rows[k] + i;
            const float* after = rows[taps - 1 - k] + i;
            for (int j = 0; j < kBlock; ++j)
                sum[j] += weights[k] * (before[j] + after[j]);
        }
        for (int j = 0; j < kBlock; ++j)
            out[i + j] = sum[j];
    }
    for (; i < count; ++i) {
        float sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += weights[k] * rows[k][i];
        out[i] = sum;
    }
}

// Sums are truncated. The float weights sum to 1 only within their
// precision, so a flat level could come out as the level below it: the
// slack, far above that error and far below a level, keeps it.
NVCLASS_VECTOR_CLONES
void Narrow(const float* __restrict sum, int count, uchar* __restrict dst)
{
    constexpr float kSlack = 1.0f / 32;
    for (int i = 0; i < count; ++i)
        dst[i] = uchar(std::min(sum[i] + kSlack, 255.0f));
}

// Every pixel written is opaque, whatever its alpha was.
void StoreRow(const float* sum, int width, uchar* dst)
{
    Narrow(sum, kChannels * width, dst);
    for (int x = 0; x < width; ++x)
        dst[kChannels * x + kAlpha] = 255;
}

// The horizontally blurred rows that the vertical pass still needs: row y
// lives in slot y % slots. Output row y reads rows y - radius ... y + radius
// (mirrored into the image), which never share a slot.
class RowWindow
{
public:
    RowWindow(const QImage& source, const std::vector<float>& kernel)
        : m_source(source)
        , m_kernel(kernel)
        , m_radius(int(kernel.size() / 2))
        , m_count(kChannels * source.width())
        , m_slots(std::min(int(kernel.size()), source.height()))
        , m_rows(size_t(m_slots) * m_count)
        , m_padded(size_t(kChannels) * (source.width() + 2 * m_radius))
        , m_taps(kernel.size())
    {
        for (size_t k = 0; k < m_taps.size(); ++k)
            m_taps[k] = m_padded.data() + kChannels * k;
    }

    // Blurs source row y horizontally into its slot.
    void fill(int y)
    {
        PadRow(m_source.constScanLine(y), m_source.width(), m_radius, m_padded.data());
        WeightedSum(m_taps.data(), m_kernel.data(), int(m_kernel.size()), m_count, slot(y));
    }

    const float* row(int y) const { return m_rows.data() + size_t(y % m_slots) * m_count; }

private:
    float* slot(int y) { return m_rows.data() + size_t(y % m_slots) * m_count; }

    const QImage& m_source;
    const std::vector<float>& m_kernel;
    const int m_radius;
    const int m_count;
    const int m_slots;
    std::vector<float> m_rows;
    std::vector<float> m_padded;
    std::vector<const float*> m_taps;
};

// The pixels in a layout the passes read directly: 32-bit images as they
// are, anything else converted once.
QImage Readable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

} // namespace

GaussianBlur::GaussianBlur(int radius, float sigma)
    : m_sigma(sigma)
{
    setRadius(radius);
}

void GaussianBlur::setRadius(int radius)
{
    const int bounded = std::clamp(radius, 0, kMaxRadius);
    if (bounded != radius)
        qWarning() << "[ERROR]GaussianBlur radius out of range:" << radius << "using" << bounded;
    m_radius = bounded;
    computeKernel();
}

void GaussianBlur::setSigma(float sigma)
{
    m_sigma = sigma;
    computeKernel();
}

float GaussianBlur::gaussian(float x) const
{
    constexpr double twoPi = 6.283185307179586;
    const double variance = double(m_sigma) * m_sigma;
    return float(std::exp(x * x / (-2 * variance)) / std::sqrt(twoPi * variance));
}

void GaussianBlur::computeKernel()
{
    m_kernel.assign(size_t(2 * m_radius + 1), 0.0f);
    if (!(m_sigma > 0) || !std::isfinite(m_sigma)) {
        qWarning() << "[ERROR]GaussianBlur sigma must be a positive number:" << m_sigma
                   << "- not blurring";
        m_kernel[size_t(m_radius)] = 1.0f;
        return;
    }
    double sum = 0;
    for (size_t i = 0; i < m_kernel.size(); ++i) {
        m_kernel[i] = gaussian(float(int(i) - m_radius));
        sum += m_kernel[i];
    }
    for (float& weight : m_kernel)
        weight = float(weight / sum);
}

QImage GaussianBlur::apply(const QImage& image) const
{
    if (image.isNull())
        return QImage();
    const QImage source = Readable(image);
    const int height = source.height();
    QImage result(source.size(), source.format());

    RowWindow window(source, m_kernel);
    const int taps = int(m_kernel.size());
    std::vector<const float*> rows(size_t(taps), nullptr);
    std::vector<float> sum(size_t(kChannels) * source.width());
    for (int y = 0; y < std::min(m_radius, height); ++y)
        window.fill(y);
    for (int y = 0; y < height; ++y) {
        if (y + m_radius < height)
            window.fill(y + m_radius);
        for (int k = 0; k < taps; ++k)
            rows[size_t(k)] = window.row(Mirror(y - m_radius + k, height));
        WeightedSum(rows.data(), m_kernel.data(), taps, int(sum.size()), sum.data());
        StoreRow(sum.data(), source.width(), result.scanLine(y));
    }
    return result;
}
