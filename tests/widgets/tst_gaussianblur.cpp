/*
 * Checks GaussianBlur in two ways: against a slow convolution written here, and against weights
 * and pixel values worked out by hand. Slots ending in _data supply rows, and Qt Test runs the
 * slot of the same base name once per row. Pattern makes the input for the comparison,
 * ReferenceBlur convolves it with the kernel read from the blur under test, and
 * MaxChannelDifference reduces the two results to one number. As that comparison borrows the
 * kernel, a wrong kernel would pass it; the weights are therefore checked on their own in
 * kernelAtRadiusFiveSigmaTwo.
 */
#include "TestEnv.h"

#include "widgets/GaussianBlur.h"

#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The straightforward blur the fast one must agree with: the same kernel,
// the same mirrored and clamped edges, in double precision, on the colour
// channels as stored, truncated once at the end, every pixel opaque.
int ReferenceIndex(int i, int size)
{
    // Mirroring repeats the edge pixel: -1 gives 0 and -2 gives 1, while for size 9 index 9 gives
    // 8 and 10 gives 7.
    if (i < 0)
        i = -i - 1;
    else if (i >= size)
        i = 2 * size - 1 - i;
    // One reflection may still land outside when the overshoot exceeds the size. With size 7,
    // index -40 reflects to 39 and is clamped to 6, and 46 reflects to -33 and is clamped to 0.
    return qBound(0, i, size - 1);
}

// Works in two passes, rows into pass and then columns into the result, which equals one
// convolution with the kernel's outer product. The input needs four bytes per pixel, because
// offsets are computed as 4 * x, and the kernel an odd length, so that r is its centre.
QImage ReferenceBlur(const QImage& input, const std::vector<float>& kernel)
{
    const QImage src = input;
    const int w = src.width();
    const int h = src.height();
    const int r = int(kernel.size() / 2);
    // Row sums stay as unrounded doubles, so the first pass adds no truncation of its own. The
    // cast to size_t makes the product of the dimensions wider than int.
    std::vector<double> pass(size_t(w) * h * 4, 0.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < int(kernel.size()); ++k) {
                const uchar* p = src.constScanLine(y) + 4 * ReferenceIndex(x - r + k, w);
                for (int c = 0; c < 4; ++c)
                    pass[(size_t(y) * w + x) * 4 + c] += kernel[k] * double(p[c]);
            }
        }
    }
    QImage out(w, h, src.format());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < int(kernel.size()); ++k)
                    sum += kernel[k] * pass[(size_t(ReferenceIndex(y - r + k, h)) * w + x) * 4 + c];
                // Truncates as the last step, so 99.9999 becomes 99. The clamp keeps a sum
                // slightly above 255, possible with rounded float weights, from wrapping in uchar.
                out.scanLine(y)[4 * x + c] = uchar(qBound(0.0, std::floor(sum), 255.0));
            }
            // Has to follow the channel loop, which writes a blurred alpha into the same pixel.
            // Going through QRgb puts the opaque alpha in the right byte whatever the byte order.
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] |= 0xff000000u;
        }
    }
    return out;
}

// Largest difference of any stored channel of any pixel.
int MaxChannelDifference(const QImage& pa, const QImage& pb)
{
    // The loops take their bounds from pa, so pb must be at least as large, and both need 32-bit
    // pixels. Alpha bytes are compared like the colours.
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y) {
        for (int i = 0; i < 4 * pa.width(); ++i)
            worst = qMax(worst, qAbs(int(pa.constScanLine(y)[i]) - int(pb.constScanLine(y)[i])));
    }
    return worst;
}

// Deterministic busy content: stripes, a gradient and scattered dots, with
// varying alpha.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps by definition, so the sequence, and with it the image, is
            // the same on each run.
            seed = seed * 1103515245u + 12345u;
            // Alpha alternates in bands three columns wide: columns 0 to 2 take it from the
            // generator, 3 to 5 are opaque, and so on.
            const int alpha = (x / 3) % 2 ? 255 : int((seed >> 16) & 0xff);
            // Red climbs from 0 at the left to 255 at the right, and green steps through 0, 60,
            // 120 and 180 by row. The qMax avoids dividing by zero in an image one pixel wide.
            image.setPixel(
                x, y, qRgba((x * 255) / qMax(1, w - 1), (y % 4) * 60, (seed >> 8) & 0xff, alpha));
        }
    }
    return image;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as test functions, so a
// new check has to be added under that section.
class TestGaussianBlur : public QObject
{
    Q_OBJECT

private slots:
    void kernelAtRadiusFiveSigmaTwo()
    {
        const GaussianBlur blur(5, 2.0f);
        // Half of the symmetric kernel, from the outermost weight to the centre. Past index 5 the
        // lookup runs backwards: weight 6 is compared with expected[4] and weight 10 with
        // expected[0].
        const float expected[]
            = { 0.008812f, 0.027144f, 0.065114f, 0.121649f, 0.176998f, 0.200565f };
        QCOMPARE(int(blur.kernel().size()), 11);
        double sum = 0;
        for (int i = 0; i < 11; ++i) {
            QVERIFY2(qAbs(blur.kernel()[i] - expected[i < 6 ? i : 10 - i]) < 1e-6,
                qPrintable(QString::number(i)));
            sum += blur.kernel()[i];
        }
        QVERIFY(qAbs(sum - 1.0) < 1e-6);
        // gaussian() gives the density before normalisation, 1 / sqrt(2 * pi * sigma^2), about
        // 0.199471 here. The centre weight is larger, 0.200565, because the kernel is cut off at
        // five pixels and scaled to sum to 1.
        QVERIFY(qAbs(blur.gaussian(0) - 1.0 / std::sqrt(2 * M_PI * 4)) < 1e-6);
    }

    void settersRecomputeTheKernel()
    {
        GaussianBlur blur(3, 0.5408964f);
        QCOMPARE(int(blur.kernel().size()), 7);
        // The kernel is inspected after both setters have run, so its length must reflect the new
        // radius, 2 * 5 + 1 = 11, and its centre weight the new sigma.
        blur.setRadius(5);
        blur.setSigma(2.0f);
        QCOMPARE(blur.radius(), 5);
        QCOMPARE(blur.sigma(), 2.0f);
        QCOMPARE(int(blur.kernel().size()), 11);
        QVERIFY(qAbs(blur.kernel()[5] - 0.200565f) < 1e-6);
    }

    void badParametersAreBoundedAndLogged_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("usedRadius");
        // True where the kernel must have a centre weight of 1, which makes the blur leave colours
        // as they are.
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("warning");
        QTest::newRow("negative radius") << -3 << 2.0f << 0 << true << "radius out of range";
        // The largest int has to be capped before a kernel size is computed from it, as 2 * radius
        // + 1 would overflow.
        QTest::newRow("huge radius") << std::numeric_limits<int>::max() << 2.0f
                                     << GaussianBlur::kMaxRadius << false << "radius out of range";
        // A bad sigma leaves the radius alone: radius 4 still gives nine weights, with 1 in the
        // middle.
        QTest::newRow("zero sigma") << 4 << 0.0f << 4 << true << "sigma must be a positive";
        QTest::newRow("negative sigma") << 4 << -1.0f << 4 << true << "sigma must be a positive";
        QTest::newRow("NaN sigma") << 4 << std::numeric_limits<float>::quiet_NaN() << 4 << true
                                   << "sigma must be a positive";
        QTest::newRow("infinite sigma") << 4 << std::numeric_limits<float>::infinity() << 4 << true
                                        << "sigma must be a positive";
    }

    void badParametersAreBoundedAndLogged()
    {
        QFETCH(int, radius);
        QFETCH(float, sigma);
        QFETCH(int, usedRadius);
        QFETCH(bool, identity);
        QFETCH(QString, warning);
        // Must come before the constructor, which logs the warning. Qt Test also fails the row if
        // the announced message does not arrive. Escaping makes the text match literally.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        const GaussianBlur blur(radius, sigma);
        QCOMPARE(blur.radius(), usedRadius);
        QCOMPARE(int(blur.kernel().size()), 2 * usedRadius + 1);
        double sum = 0;
        for (float weight : blur.kernel())
            sum += weight;
        QVERIFY(qAbs(sum - 1.0) < 1e-5);
        if (identity)
            QCOMPARE(blur.kernel()[size_t(usedRadius)], 1.0f);
    }

    void nullAndEmptyImagesGiveNull()
    {
        const GaussianBlur blur(5, 2.0f);
        QVERIFY(blur.apply(QImage()).isNull());
        // Qt makes a null image when a dimension is zero, so both calls hand over a null image.
        QVERIFY(blur.apply(QImage(0, 7, QImage::Format_ARGB32)).isNull());
    }

    // The same colours, every pixel opaque.
    void radiusZeroKeepsTheColours()
    {
        const QImage image = Pattern(13, 9);
        const QImage out = GaussianBlur(0, 2.0f).apply(image);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        // The pattern has pixels with low alpha, so this also shows that their stored colours are
        // neither scaled by alpha nor lost.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(out.pixel(x, y), image.pixel(x, y) | 0xff000000u);
        }
    }

    // Every size and radius combination, the image smaller than the kernel
    // included, agrees with the direct computation to one level.
    void matchesTheReference_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("sigma");
        QTest::newRow("radius 1") << QSize(37, 23) << 1 << 0.8f;
        QTest::newRow("radius 5") << QSize(37, 23) << 5 << 2.0f;
        QTest::newRow("radius 12") << QSize(64, 40) << 12 << 5.0f;
        // The furthest tap from the top row, -9, reflects to 8, the last row: the largest
        // overshoot that one reflection can handle.
        QTest::newRow("radius as tall as the image") << QSize(30, 9) << 9 << 4.0f;
        // Here the outer taps overshoot by more than the image and end on the clamped edge pixels.
        QTest::newRow("radius larger than the image") << QSize(7, 5) << 40 << 10.0f;
        QTest::newRow("single pixel") << QSize(1, 1) << 5 << 2.0f;
        QTest::newRow("single row") << QSize(50, 1) << 5 << 2.0f;
        QTest::newRow("single column") << QSize(1, 50) << 5 << 2.0f;
    }

    void matchesTheReference()
    {
        QFETCH(QSize, size);
        QFETCH(int, radius);
        QFETCH(float, sigma);
        const GaussianBlur blur(radius, sigma);
        const QImage image = Pattern(size.width(), size.height());
        const QImage out = blur.apply(image);
        QCOMPARE(out.size(), size);
        // Both sides truncate, so a sum near a whole level, such as 99.9999 against 100.0001, can
        // differ by one without the blur being wrong.
        QVERIFY(MaxChannelDifference(out, ReferenceBlur(image, blur.kernel())) <= 1);
    }

    // One bright pixel spreads as the outer product of the kernel with
    // itself; at the left edge the kernel folds back onto the image.
    void impulseAndEdgeValues()
    {
        const GaussianBlur blur(5, 2.0f);
        const std::vector<float>& k = blur.kernel();
        QImage image(21, 21, QImage::Format_RGB32);
        image.fill(Qt::black);
        // The impulse is ten pixels from the borders and the radius is five, so no folding affects
        // the values below.
        image.setPixel(10, 10, qRgb(255, 255, 255));
        const QImage out = blur.apply(image);
        // The centre gets 255 * 0.200565^2, about 10.26, stored as 10. Three columns away the
        // product uses k[5] and k[8] and gives about 3.33, stored as 3.
        QCOMPARE(qRed(out.pixel(10, 10)), int(255 * k[5] * k[5]));
        QCOMPARE(qGreen(out.pixel(13, 10)), int(255 * k[5] * k[8]));
        QCOMPARE(qBlue(out.pixel(13, 8)), int(255 * k[7] * k[8]));
        QCOMPARE(out.pixel(0, 0), qRgb(0, 0, 0));

        // At the left edge the kernel's missing taps come from mirrored
        // pixels, the edge pixel itself counted twice.
        QImage row(12, 1, QImage::Format_RGB32);
        for (int x = 0; x < 12; ++x)
            row.setPixel(x, 0, qRgb(x * 20, 0, 0));
        // Source columns for the taps of pixel 0, from offset +5 down to -5; the kernel's symmetry
        // makes the direction irrelevant. Offset -1 maps to column 0 and -5 to column 4. The
        // weighted sum is about 22.7, so 22 is expected. The single row folds onto itself
        // vertically and changes nothing.
        const int order[] = { 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4 };
        double expected = 0;
        for (int i = 0; i < 11; ++i)
            expected += k[i] * order[i] * 20;
        QCOMPARE(qRed(blur.apply(row).pixel(0, 0)), int(expected));
    }

    // The alpha is left out: the result is opaque, and a transparent pixel
    // brings in the colour it stores, black once premultiplied.
    void theResultIsOpaque_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QRgb>("leftOut");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << qRgb(255, 0, 0);
        QTest::newRow("premultiplied")
            << int(QImage::Format_ARGB32_Premultiplied) << qRgb(0, 0, 0);
    }

    void theResultIsOpaque()
    {
        QFETCH(int, format);
        QFETCH(QRgb, leftOut);
        QImage straight(40, 10, QImage::Format_ARGB32);
        // Transparent red fills the left half and opaque blue the right, meeting between columns
        // 19 and 20.
        for (int x = 0; x < 40; ++x) {
            for (int y = 0; y < 10; ++y)
                straight.setPixel(x, y, x < 20 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
        }
        const QImage image = straight.convertToFormat(QImage::Format(format));
        const QImage out = GaussianBlur(5, 2.0f).apply(image);
        QCOMPARE(int(out.format()), format);
        for (int x = 0; x < 40; ++x)
            QCOMPARE(qAlpha(out.pixel(x, 5)), 255);
        // Column 5 gathers from columns 0 to 10 and column 35 from the blue half alone, so both
        // must keep a pure colour.
        QCOMPARE(out.pixel(5, 5), leftOut);
        QCOMPARE(out.pixel(35, 5), qRgb(0, 0, 255));
        // The taps reaching columns 20 to 24 weigh about 0.4 together, which puts blue near 101.
        const QRgb edge = out.pixel(19, 5);
        QVERIFY(qBlue(edge) > 0 && qBlue(edge) < 255);
    }

    // A flat image stays flat at every level and radius, edges included: the
    // weights sum to 1 wherever the kernel folds, and no level is truncated
    // to the one below it.
    void formatsAndFlatImages_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("expectedFormat");
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32 premultiplied")
            << int(QImage::Format_ARGB32_Premultiplied) << int(QImage::Format_ARGB32_Premultiplied);
        // Inputs that are not in a 32-bit format come back as premultiplied ARGB32.
        QTest::newRow("RGB888") << int(QImage::Format_RGB888)
                                << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8)
                              << int(QImage::Format_ARGB32_Premultiplied);
    }

    void formatsAndFlatImages()
    {
        QFETCH(int, format);
        QFETCH(int, expectedFormat);
        QImage image(33, 17, QImage::Format(format));
        for (int level = 0; level < 256; ++level) {
            image.fill(QColor(level, 255 - level, level / 2));
            // The plain conversion serves as the expected result, and gives MaxChannelDifference
            // the 32-bit pixels it needs.
            const QImage expected = image.convertToFormat(QImage::Format(expectedFormat));
            // Radius 30 exceeds the height of 17, so clamped taps are covered as well as mirrored
            // ones.
            for (int radius : { 1, 5, 6, 30 }) {
                const QImage out = GaussianBlur(radius, radius < 6 ? radius / 2.5f : radius / 2.0f)
                                       .apply(image);
                QCOMPARE(int(out.format()), expectedFormat);
                // No tolerance here, unlike matchesTheReference: a sum of 99.9999 for level 100
                // must not come out as 99.
                QCOMPARE(MaxChannelDifference(out, expected), 0);
            }
        }
    }
};

NVCLASS_TEST_MAIN_CORE(TestGaussianBlur)
#include "tst_gaussianblur.moc"
