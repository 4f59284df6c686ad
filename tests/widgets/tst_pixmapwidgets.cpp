#include "HostilePictures.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "core/Resources.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/FittedPng.h"
#include "widgets/DPIWidget4RoundPixmap.h"
#include "widgets/DPIWidget4RoundPixmapV2.h"
#include "widgets/PaintedCard.h"
#include "widgets/PixmapPaint.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

const QColor kBackground(255, 255, 255);

// The widget as it looks on screen, in device pixels, over a white window.
QImage Grab(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, kBackground);
    widget.setPalette(palette);
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

QImage Solid(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Left half red, right half blue.
QImage Halves(const QSize& size)
{
    QImage image = Solid(size, Qt::blue);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return image;
}

bool Near(QRgb pixel, const QColor& expected, int tolerance = 3)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
        && qAbs(qGreen(pixel) - expected.green()) <= tolerance
        && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QString Describe(QRgb pixel)
{
    return QColor(pixel).name();
}

// A popup's frame: the white card with its shadow.
class Card : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override { PaintCard(this); }
};

} // namespace

// The image widgets: what they paint for a path, how they cope with files
// that are missing or arrive late, and the avatar's darkened mode.
class TestPixmapWidgets : public QObject
{
    Q_OBJECT

    QString m_dir;

    QString save(const QImage& image, const QString& name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        image.save(path, "PNG");
        return path;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        m_dir = nvclass::test::TestHome() + QStringLiteral("/images");
    }

    // The caller names the image of its scale folder; the widget shows that
    // file pixel for pixel when sized to it, compiled-in files included.
    void paintsTheNamedImage_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("color");
        QTest::newRow("x1") << "x1" << QSize(20, 10) << QColor(200, 30, 30);
        QTest::newRow("x1.25") << "x1.25" << QSize(25, 13) << QColor(30, 200, 30);
        QTest::newRow("x1.5") << "x1.5" << QSize(30, 15) << QColor(30, 30, 200);
        QTest::newRow("x1.75") << "x1.75" << QSize(35, 18) << QColor(200, 200, 30);
    }

    void paintsTheNamedImage()
    {
        QFETCH(QString, label);
        QFETCH(QSize, size);
        QFETCH(QColor, color);
        for (const char* other : { "x1", "x1.25", "x1.5", "x1.75" })
            save(Solid(size, label == QLatin1String(other) ? color : Qt::black),
                QLatin1String(other) + QStringLiteral("/pic.png"));
        DPIWidget4RectPixmap widget;
        widget.setImagePath(QStringLiteral("%1/%2/pic.png").arg(m_dir, label));
        QVERIFY(widget.hasImage());
        widget.resize(size);
        const QImage shown = Grab(widget);
        QCOMPARE(shown.size(), size * widget.devicePixelRatioF());
        QVERIFY(Near(shown.pixel(0, 0), color, 0));
        QVERIFY(Near(shown.pixel(shown.width() - 1, shown.height() - 1), color, 0));

        const QString compiled = QStringLiteral(":/resource/login/%1/close.png").arg(label);
        widget.setImagePath(compiled);
        QVERIFY(widget.hasImage());
        if (widget.devicePixelRatioF() != 1)
            return; // an odd-sized file has no whole widget size at other ratios
        const QImage file(compiled);
        widget.resize(file.size());
        QImage expected(file.size(), QImage::Format_RGB32);
        expected.fill(kBackground);
        QPainter(&expected).drawImage(0, 0, file);
        QCOMPARE(Grab(widget), expected);
    }

    // The image is scaled when painted, so a path set before the widget
    // has its final size still fills it, stretched to its aspect ratio.
    void imageFillsTheFinalSize()
    {
        DPIWidget4RectPixmap widget;
        widget.setImagePath(save(Halves(QSize(20, 20)), "halves.png"));
        widget.resize(80, 30);
        const QImage shown = Grab(widget);
        const qreal dpr = widget.devicePixelRatioF();
        QVERIFY2(Near(shown.pixel(2, 2), Qt::red), qPrintable(Describe(shown.pixel(2, 2))));
        QVERIFY(Near(shown.pixel(int(37 * dpr), int(28 * dpr)), Qt::red));
        QVERIFY(Near(shown.pixel(int(43 * dpr), int(2 * dpr)), Qt::blue));
        QVERIFY(Near(shown.pixel(int(79 * dpr), int(29 * dpr)), Qt::blue));
    }

    // A tall page in a wide frame keeps its shape: centred, with the
    // window's background left and right, never squashed to the frame.
    void aKeptAspectFitsTheImageWhole()
    {
        DPIWidget4RectPixmap widget;
        widget.m_keepAspect = true;
        widget.setImagePath(save(Halves(QSize(20, 60)), "tall.png"));
        widget.resize(90, 30);
        const QImage shown = Grab(widget);
        const qreal dpr = widget.devicePixelRatioF();
        const auto at = [&](int x, int y) { return shown.pixel(int(x * dpr), int(y * dpr)); };
        // The picture is 10 x 30, from x 40 to 50.
        QVERIFY2(Near(at(2, 15), kBackground), qPrintable(Describe(at(2, 15))));
        QVERIFY2(Near(at(87, 15), kBackground), qPrintable(Describe(at(87, 15))));
        QVERIFY2(Near(at(42, 2), Qt::red), qPrintable(Describe(at(42, 2))));
        QVERIFY2(Near(at(48, 28), Qt::blue), qPrintable(Describe(at(48, 28))));
    }

    void emptyPathPaintsNothing()
    {
        DPIWidget4RectPixmap blank;
        blank.resize(60, 20);
        const QImage nothing = Grab(blank);
        DPIWidget4RectPixmap labelled;
        labelled.resize(60, 20);
        labelled.setText(QStringLiteral("XXXXXXXX"));
        QCOMPARE(Grab(labelled), nothing);
        labelled.setImagePath(save(Solid(QSize(4, 4), Qt::red), "red.png"));
        labelled.setImagePath(QString());
        QVERIFY(!labelled.hasImage());
        QCOMPARE(Grab(labelled), nothing);
    }

    // A missing file is logged once; meanwhile the label paints as a plain
    // label, and the file is picked up once it is there.
    void missingFileFallsBackToTheLabelThenLoadsLate()
    {
        const QString path = m_dir + QStringLiteral("/late.png");
        QFile::remove(path);
        DPIWidget4RectPixmap widget;
        widget.resize(60, 20);
        const QImage blank = Grab(widget);
        widget.setText(QStringLiteral("XXXXXXXX"));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("DPIWidget4RectPixmap cannot load the image .*late")));
        widget.setImagePath(path);
        QVERIFY(!widget.hasImage());
        QVERIFY(Grab(widget) != blank);

        save(Solid(QSize(6, 2), Qt::red), "late.png");
        const QImage shown = Grab(widget);
        QVERIFY(widget.hasImage());
        QVERIFY(Near(shown.pixel(shown.width() / 2, shown.height() / 2), Qt::red));
    }

    // With the flag the style sheet's border is drawn over the image.
    void stylePrimitiveDrawsTheSheetOverTheImage_data()
    {
        QTest::addColumn<bool>("primitive");
        QTest::addColumn<QColor>("edge");
        QTest::newRow("image only") << false << QColor(Qt::red);
        QTest::newRow("sheet over image") << true << QColor(0, 255, 0);
    }

    void stylePrimitiveDrawsTheSheetOverTheImage()
    {
        QFETCH(bool, primitive);
        QFETCH(QColor, edge);
        DPIWidget4RectPixmap widget;
        widget.m_drawStylePrimitive = primitive;
        widget.setStyleSheet(QStringLiteral("QLabel{border:3px solid rgb(0, 255, 0);}"));
        widget.setImagePath(save(Solid(QSize(10, 10), Qt::red), "red.png"));
        widget.resize(40, 40);
        const QImage shown = Grab(widget);
        const qreal dpr = widget.devicePixelRatioF();
        QVERIFY2(Near(shown.pixel(int(dpr), int(20 * dpr)), edge),
            qPrintable(Describe(shown.pixel(int(dpr), int(20 * dpr)))));
        QVERIFY(Near(shown.pixel(int(20 * dpr), int(20 * dpr)), Qt::red));
    }

    void roundWidgetClipsToTheEllipse()
    {
        DPIWidget4RoundPixmap widget;
        widget.resize(40, 40);
        const QImage blank = Grab(widget);
        widget.setImagePath(save(Solid(QSize(16, 16), Qt::red), "round.png"));
        QTRY_VERIFY(widget.hasImage()); // read off the GUI thread
        const QImage shown = Grab(widget);
        const qreal dpr = widget.devicePixelRatioF();
        QVERIFY(Near(shown.pixel(int(20 * dpr), int(20 * dpr)), Qt::red));
        QVERIFY(Near(shown.pixel(int(20 * dpr), int(dpr)), Qt::red));
        QVERIFY(Near(shown.pixel(int(2 * dpr), int(2 * dpr)), kBackground));
        QVERIFY(Near(shown.pixel(int(38 * dpr), int(37 * dpr)), kBackground));

        nvclass::test::LogCapture log;
        widget.setImagePath(m_dir + QStringLiteral("/none.png"));
        QTRY_VERIFY(log.contains(QStringLiteral("cannot load")));
        QCOMPARE(Grab(widget), blank);
    }

    // Darkened: the avatar blurred under black at alpha 150, so a flat
    // colour c shows as c * 105 / 255, still clipped to the ellipse.
    void avatarDarkensAndComesBack()
    {
        DPIWidget4RoundPixmapV2 avatar;
        avatar.resize(40, 40);
        avatar.setImagePath(save(Solid(QSize(30, 30), QColor(0, 200, 0)), "avatar.png"));
        QTRY_VERIFY(avatar.hasImage());
        const int mid = int(20 * avatar.devicePixelRatioF());
        QVERIFY(Near(Grab(avatar).pixel(mid, mid), QColor(0, 200, 0)));

        avatar.setPixmapBlur(true);
        QVERIFY(avatar.isPixmapBlur());
        QImage shown = Grab(avatar);
        QVERIFY2(Near(shown.pixel(mid, mid), QColor(0, 82, 0), 2),
            qPrintable(Describe(shown.pixel(mid, mid))));
        QVERIFY(Near(shown.pixel(2, 2), kBackground));

        avatar.setPixmapBlur(false);
        QVERIFY(Near(Grab(avatar).pixel(mid, mid), QColor(0, 200, 0)));
    }

    // The darkened image is made once per path: switching the mode back on
    // reuses it, a new path rebuilds it from the new file at once.
    void darkenedImageIsBuiltOncePerPath()
    {
        DPIWidget4RoundPixmapV2 avatar;
        avatar.resize(40, 40);
        const int mid = int(20 * avatar.devicePixelRatioF());
        const QString path = save(Solid(QSize(30, 30), QColor(0, 0, 255)), "face.png");
        avatar.setImagePath(path);
        QTRY_VERIFY(avatar.hasImage());
        avatar.setPixmapBlur(true);
        avatar.setPixmapBlur(true);
        avatar.setPixmapBlur(false);
        // Another size, so that no cached copy of the old file stands in.
        save(Solid(QSize(32, 32), QColor(255, 0, 0)), "face.png");
        avatar.setPixmapBlur(true);
        QVERIFY(Near(Grab(avatar).pixel(mid, mid), QColor(0, 0, 105), 2));

        avatar.setImagePath(path);
        QTRY_VERIFY(Near(Grab(avatar).pixel(mid, mid), QColor(105, 0, 0), 2));
    }

    // The avatar under the veil is blurred: a sharp edge turns into a ramp.
    void darkenedAvatarIsBlurred()
    {
        DPIWidget4RoundPixmapV2 avatar;
        avatar.resize(40, 40);
        avatar.setImagePath(save(Halves(QSize(40, 40)), "halves40.png"));
        QTRY_VERIFY(avatar.hasImage());
        avatar.setPixmapBlur(true);
        const QImage shown = Grab(avatar);
        const qreal dpr = avatar.devicePixelRatioF();
        const QRgb edge = shown.pixel(int(20 * dpr), int(20 * dpr));
        QVERIFY2(qRed(edge) > 10 && qBlue(edge) > 10, qPrintable(Describe(edge)));
        QVERIFY(Near(shown.pixel(int(8 * dpr), int(20 * dpr)), QColor(105, 0, 0), 2));
    }

    // The veil lies over the whole picture: where the avatar is transparent
    // the darkened disc shows the veil itself.
    void theVeilCoversTheTransparentPartsToo()
    {
        QImage face(QSize(40, 40), QImage::Format_ARGB32);
        face.fill(Qt::transparent);
        QPainter(&face).fillRect(12, 12, 16, 16, QColor(0, 200, 0));
        DPIWidget4RoundPixmapV2 avatar;
        avatar.resize(40, 40);
        avatar.setImagePath(save(face, "cutout.png"));
        QTRY_VERIFY(avatar.hasImage());
        avatar.setPixmapBlur(true);
        const QImage shown = Grab(avatar);
        const qreal dpr = avatar.devicePixelRatioF();
        const QRgb edge = shown.pixel(int(20 * dpr), int(4 * dpr));
        QVERIFY2(Near(edge, QColor(105, 105, 105), 2), qPrintable(Describe(edge)));
        QVERIFY(Near(shown.pixel(int(20 * dpr), int(20 * dpr)), QColor(0, 82, 0), 2));
        QVERIFY(Near(shown.pixel(int(2 * dpr), int(2 * dpr)), kBackground));
    }

    // A picture that is not there yet is tried again at every paint, but
    // said to be missing only once.
    void aMissingPictureIsLoggedOnce()
    {
        const QString path = m_dir + QStringLiteral("/never.png");
        QFile::remove(path);
        DPIWidget4RectPixmap widget;
        widget.resize(30, 20);
        nvclass::test::LogCapture log;
        widget.setImagePath(path);
        for (int paint = 0; paint < 3; ++paint)
            Grab(widget);
        QCOMPARE(nvclass::test::LogCapture::count(QStringLiteral("cannot load the image")), 1);
    }

    void missingAvatarPaintsNothingInEitherMode()
    {
        DPIWidget4RoundPixmapV2 avatar;
        avatar.resize(40, 40);
        const QImage blank = Grab(avatar);
        nvclass::test::LogCapture log;
        avatar.setImagePath(m_dir + QStringLiteral("/nobody.png"));
        QTRY_VERIFY(log.contains(QStringLiteral("cannot load")));
        QCOMPARE(Grab(avatar), blank);
        avatar.setPixmapBlur(true);
        QCOMPARE(Grab(avatar), blank);
    }

    // A small view of a big picture keeps a small copy, of the picture's
    // shape, at the screen's density; a small picture stays as it is.
    void aDecodeSizeKeepsASmallCopy()
    {
        const qreal dpr = DPIWidget4RectPixmap().devicePixelRatioF();
        DPIWidget4RectPixmap widget;
        widget.setDecodeSize(QSize(100, 100));
        widget.setImagePath(save(Halves(QSize(1600, 800)), "big.png"));
        QCOMPARE(widget.imageSize(), QSize(100, 50) * dpr);
        widget.resize(100, 50);
        const QImage shown = Grab(widget);
        QVERIFY(Near(shown.pixel(2, 2), Qt::red));
        QVERIFY(Near(shown.pixel(int(98 * dpr), int(48 * dpr)), Qt::blue));
        widget.setImagePath(save(Halves(QSize(40, 20)), "small.png"));
        QCOMPARE(widget.imageSize(), QSize(40, 20));
        DPIWidget4RectPixmap full;
        full.setImagePath(m_dir + QStringLiteral("/big.png"));
        QCOMPARE(full.imageSize(), QSize(1600, 800));
    }

    // A picture's header decides before any pixel is decoded: one that
    // declares more than the budget is refused whatever the size asked for
    // (a GIF counts its logical screen, which its decoder allocates whole);
    // others are decoded no larger than asked.
    void hostilePicturesAreNeverDecoded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<QSize>("decoded"); // invalid: refused
        const QSize none(-1, -1);
        QTest::newRow("bomb PNG, thumbnail")
            << "png" << QSize(30000, 30000) << QSize(120, 90) << none;
        QTest::newRow("bomb PNG, full size") << "png" << QSize(30000, 30000) << QSize() << none;
        QTest::newRow("bomb GIF, thumbnail")
            << "gif" << QSize(30000, 30000) << QSize(120, 90) << none;
        QTest::newRow("bomb GIF, full size") << "gif" << QSize(30000, 30000) << QSize() << none;
        QTest::newRow("one pixel over the budget")
            << "png" << QSize(8000, 5001) << QSize(120, 90) << none;
        QTest::newRow("at the budget, thumbnail")
            << "png" << QSize(8000, 5000) << QSize(120, 90) << QSize(120, 75);
        QTest::newRow("GIF screen larger than its frame")
            << "gif" << QSize(300, 200) << QSize(150, 150) << QSize(150, 100);
        QTest::newRow("photo, avatar") << "png" << QSize(4000, 3000) << QSize(64, 64)
                                       << QSize(64, 48);
    }

    void hostilePicturesAreNeverDecoded()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, declared);
        QFETCH(QSize, bound);
        QFETCH(QSize, decoded);
        const QString path = m_dir
            + QStringLiteral("/hostile-%1x%2.%3").arg(declared.width()).arg(declared.height()).arg(kind);
        QDir().mkpath(m_dir);
        if (!QFile::exists(path)) {
            if (kind == QLatin1String("gif")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(nvclass::test::GifOnScreen(declared));
            } else {
                QVERIFY(nvclass::test::WriteBombPng(path, declared));
            }
        }
        QCOMPARE(PixmapPaint::DecodeSize(path, bound), decoded);
        const QImage image = PixmapPaint::ReadFitted(path, bound);
        QCOMPARE(image.isNull(), !decoded.isValid());
        if (decoded.isValid())
            QCOMPARE(image.size(), decoded);
        QCOMPARE(PixmapPaint::IsReadable(path), decoded.isValid());
        if (!decoded.isValid()) {
            QVERIFY(PixmapPaint::Load(path, nullptr, bound)->isNull());
            DPIWidget4RoundPixmapV2 avatar;
            DPIWidget4RoundPixmapV2 blank;
            for (DPIWidget4RoundPixmapV2* widget : { &avatar, &blank })
                widget->resize(40, 40);
            nvclass::test::LogCapture log;
            avatar.setImagePath(path);
            avatar.setPixmapBlur(true);
            QTRY_VERIFY(log.contains(QStringLiteral("cannot load")));
            QCOMPARE(Grab(avatar), Grab(blank));
        }
    }

    // A picture read smaller than it is never holds its whole size at once
    // where its format allows (PNG row by row, JPEG scaled by its decoder);
    // a format decoded whole before it is scaled (an interlaced PNG, a BMP)
    // is read only within the smaller budget for that.
    void aSmallerReadHoldsLittleOfThePicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QSize>("decoded"); // invalid: refused
        const QSize none(-1, -1);
        QTest::newRow("PNG of 40 MP, row by row") << "png" << QSize(8000, 5000) << QSize(120, 75);
        QTest::newRow("interlaced PNG of 12 MP") << "interlaced" << QSize(4000, 3000) << none;
        QTest::newRow("interlaced PNG of 3 MP")
            << "interlaced" << QSize(2000, 1500) << QSize(120, 90);
        QTest::newRow("BMP of 12 MP") << "bmp" << QSize(4000, 3000) << none;
        QTest::newRow("JPEG of 12 MP, scaled by its decoder")
            << "jpg" << QSize(4000, 3000) << QSize(120, 90);
    }

    void aSmallerReadHoldsLittleOfThePicture()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, declared);
        QFETCH(QSize, decoded);
        QDir().mkpath(m_dir);
        const QString path = m_dir
            + QStringLiteral("/smaller-%1-%2x%3.%4")
                  .arg(kind)
                  .arg(declared.width())
                  .arg(declared.height())
                  .arg(kind == QLatin1String("interlaced") ? QStringLiteral("png") : kind);
        if (kind == QLatin1String("png") || kind == QLatin1String("interlaced")) {
            QVERIFY(nvclass::test::WriteBombPng(path, declared, kind == QLatin1String("interlaced")));
        } else {
            QImage picture(declared, QImage::Format_RGB888);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(path));
        }
        nvclass::test::LogCapture log;
        const QImage image = PixmapPaint::ReadFitted(path, QSize(120, 90));
        QCOMPARE(image.isNull(), !decoded.isValid());
        if (decoded.isValid())
            QCOMPARE(image.size(), decoded);
        QCOMPARE(log.contains(QStringLiteral("would be decoded whole")), !decoded.isValid());
    }

    // Read row by row, a PNG shows what Qt's own reader shows, in every
    // colour type and depth.
    void aPngReadRowByRowLooksAsQtReadsIt_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB") << int(QImage::Format_RGB32);
        QTest::newRow("RGBA") << int(QImage::Format_ARGB32);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("palette") << int(QImage::Format_Indexed8);
        QTest::newRow("16 bits a channel") << int(QImage::Format_RGBA64);
    }

    void aPngReadRowByRowLooksAsQtReadsIt()
    {
        QFETCH(int, format);
        QImage picture(640, 480, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 255 / 640, y * 255 / 480, 128, 128 + y * 127 / 480));
        }
        if (QImage::Format(format) == QImage::Format_Indexed8)
            picture = picture.convertToFormat(QImage::Format_RGB32)
                          .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        else
            picture = picture.convertToFormat(QImage::Format(format));
        QDir().mkpath(m_dir);
        const QString path = m_dir + QStringLiteral("/rows-%1.png").arg(format);
        QVERIFY(picture.save(path, "PNG"));
        const QImage rows = FittedPng::Read(path, QSize(160, 120));
        QCOMPARE(rows.size(), QSize(160, 120));
        const QImage qt = QImage(path).scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888);
        const QImage ours = rows.convertToFormat(QImage::Format_RGBA8888);
        int worst = 0;
        for (int y = 1; y < 119; ++y) {
            for (int x = 1; x < 159; ++x) {
                const QColor a = ours.pixelColor(x, y);
                const QColor b = qt.pixelColor(x, y);
                worst = std::max({ worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha()) });
            }
        }
        QVERIFY2(worst <= 16, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }

    // The card fills the widget less its shadow at every size it takes,
    // also after another card of another size was painted.
    void aCardFollowsItsWidgetsSize()
    {
        const QColor dark(0, 0, 0);
        Card small;
        small.resize(200, 120);
        Card large;
        large.resize(320, 200);
        for (Card* card : { &small, &large, &small }) {
            QPalette palette = card->palette();
            palette.setColor(QPalette::Window, dark);
            card->setPalette(palette);
            card->setAutoFillBackground(true);
            const QImage image = card->grab().toImage();
            const qreal ratio = image.width() / qreal(card->width());
            const auto at
                = [&](int x, int y) { return image.pixel(int(x * ratio), int(y * ratio)); };
            const int right = card->width() - kCardShadow - 2;
            const int bottom = card->height() - kCardShadow - 2;
            QVERIFY2(Near(at(kCardShadow + 1, kCardShadow + 1), Qt::white),
                qPrintable(Describe(at(kCardShadow + 1, kCardShadow + 1))));
            QVERIFY2(Near(at(right, bottom), Qt::white), qPrintable(Describe(at(right, bottom))));
            // The shadow: neither the card nor the window beneath.
            const QRgb shadow = at(right + 3, bottom / 2);
            QVERIFY2(!Near(shadow, Qt::white, 20) && !Near(shadow, dark, 20),
                qPrintable(Describe(shadow)));
            QVERIFY2(Near(at(card->width() - 1, card->height() - 1), dark, 20),
                qPrintable(Describe(at(card->width() - 1, card->height() - 1))));
        }
    }

    // On a screen of ratio 2 the image's own device pixels are used: one
    // pixel wide stripes survive a widget half the image's size.
    void highDensityScreenUsesDevicePixels()
    {
        DPIWidget4RectPixmap widget;
        if (widget.devicePixelRatioF() != 2)
            QSKIP("needs a device pixel ratio of 2 (QT_SCALE_FACTOR=2)");
        QImage stripes(80, 80, QImage::Format_RGB32);
        for (int x = 0; x < 80; ++x) {
            for (int y = 0; y < 80; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        widget.setImagePath(save(stripes, "stripes.png"));
        widget.resize(40, 40);
        QCOMPARE(Grab(widget), stripes);
    }
};

NVCLASS_TEST_MAIN(TestPixmapWidgets)
#include "tst_pixmapwidgets.moc"
