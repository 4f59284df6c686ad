/*
 * Drives QtMaterialBadge through its setters and a parent widget, then checks its state, its
 * geometry or the pixels drawn. Parent supplies a black 40 x 40 background and counts presses,
 * SolidIcon makes the box visible, and Grab renders the parent with the badge on top. The expected
 * coordinates follow from those 40 pixels and the default badge side of 14, so changing either
 * shifts them. A badge on the stack must be destroyed before its parent or detached from it, since
 * a QWidget deletes its children.
 */
#include "TestEnv.h"

#include "widgets/QtMaterialBadge.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// A parent with a known black background that counts the presses it gets.
class Parent : public QWidget
{
public:
    Parent()
    {
        // Has the widget filled with the palette's Window colour, set to black below, so a pixel
        // that is not black was painted by the badge.
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        resize(40, 40);
    }

    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// QIcon does not enlarge a pixmap beyond its own size, so callers pass the size of the box they
// want filled.
QIcon SolidIcon(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Grabbing renders the child widgets too and does not need the parent to be shown. Converting to
// RGB32 gives the images one format for comparing. Tests index the result with widget coordinates,
// which assumes one image pixel per unit.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The badge: its defaults and colours, how it covers and follows its
// parent, where its box and icon are drawn, and bad sizes.
class TestMaterialBadge : public QObject
{
    Q_OBJECT

private slots:
    void newBadgeDefaults()
    {
        QtMaterialBadge badge;
        QCOMPARE(badge.text(), QStringLiteral("+1"));
        QVERIFY(badge.icon().isNull());
        QCOMPARE(badge.textColor(), QColor(Qt::white));
        QCOMPARE(badge.backgroundColor(), QColor(QStringLiteral("#ff4081")));
        QVERIFY(badge.themeColorsUsed());
        QCOMPARE(badge.font().pointSizeF(), 10.0);
        QCOMPARE(badge.font().styleName(), QStringLiteral("Bold"));
        QCOMPARE(badge.relativePosition(), QPointF(0, 0));
        // A hint of 0 means that none is set, and the effective sides are then 14.
        QCOMPARE(badge.widthHint(), 0);
        QCOMPARE(badge.effectiveWidth(), 14);
        QCOMPARE(badge.effectiveHeight(), 14);
        QCOMPARE(badge.sizeHint(), QSize(14, 14));
        // Lets mouse events through to the parent, which the badge covers entirely.
        QVERIFY(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(QtMaterialBadge(QStringLiteral("9+")).text(), QStringLiteral("9+"));
    }

    // An own colour switches the theme off for both colours; the other one
    // keeps the theme's until it is set too.
    void ownColorsReplaceTheTheme()
    {
        QtMaterialBadge badge;
        // Goes through the property system, and setProperty returns true only for a declared
        // property, so this checks the declaration as well as the setter.
        QVERIFY(badge.setProperty("textColor", QColor(Qt::red)));
        QVERIFY(!badge.themeColorsUsed());
        QCOMPARE(badge.textColor(), QColor(Qt::red));
        QCOMPARE(badge.backgroundColor(), QColor(QStringLiteral("#ff4081")));
        // A fully transparent colour is still a valid own colour and must not be taken for an
        // unset one.
        badge.setBackgroundColor(QColor(0, 0, 0, 0));
        QCOMPARE(badge.property("backgroundColor").value<QColor>(), QColor(0, 0, 0, 0));
        // Returning to the theme overrides both own colours, not just the last one set.
        badge.setThemeColorsUsed(true);
        QCOMPARE(badge.textColor(), QColor(Qt::white));
        QCOMPARE(badge.backgroundColor(), QColor(QStringLiteral("#ff4081")));
    }

    void coversAndFollowsItsParent()
    {
        QtMaterialBadge badge;
        // Without a parent there is nothing to cover, so the rectangle is null.
        QCOMPARE(badge.coverGeometry(), QRect());

        // Shown, as a hidden widget's resize events wait until it is shown.
        Parent first;
        Parent second;
        // Gives the parents different sizes, so the badge's geometry tells which of them it
        // follows.
        second.resize(60, 30);
        first.show();
        second.show();
        // The parent already has its size and sends no resize now, so the badge must take the
        // geometry on the change of parent itself.
        badge.setParent(&first);
        QCOMPARE(badge.geometry(), QRect(0, 0, 40, 40));
        first.resize(50, 44);
        QCOMPARE(badge.geometry(), QRect(0, 0, 50, 44));

        badge.setParent(&second);
        QCOMPARE(badge.geometry(), QRect(0, 0, 60, 30));
        // The former parent no longer counts: resizing it must leave the badge at 60 x 30.
        first.resize(20, 20);
        QCOMPARE(badge.geometry(), QRect(0, 0, 60, 30));
        second.resize(70, 35);
        QCOMPARE(badge.geometry(), QRect(0, 0, 70, 35));

        // Besides checking the parentless state, this detaches the badge before the parents go. It
        // was declared first and is destroyed last, so a parent still holding it would delete an
        // object on the stack.
        badge.setParent(nullptr);
        second.resize(10, 10);
        QCOMPARE(badge.coverGeometry(), QRect());
    }

    // Made with a parent already laid out (a badge made when first needed),
    // it covers the parent at once, and follows its next resize.
    void constructedWithAParentCoversItAtOnce()
    {
        Parent parent;
        parent.resize(36, 36);
        parent.show();
        // Allocated on the heap because the parent owns and deletes it.
        auto* badge = new QtMaterialBadge(&parent);
        QCOMPARE(badge->geometry(), QRect(0, 0, 36, 36));
        parent.resize(48, 48);
        QCOMPARE(badge->geometry(), QRect(0, 0, 48, 48));
    }

    void pressOnTheParentClicksTheBadge()
    {
        Parent parent;
        auto* badge = new QtMaterialBadge(&parent);
        // Connected before the click, as a spy records only signals emitted after it is made.
        QSignalSpy clicked(badge, &QtMaterialBadge::clicked);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The point (5, 5) lies outside the drawn box, which starts at 13. The click still counts,
        // since the covered parent is the target and not the box.
        QTest::mouseClick(&parent, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        // The badge notices the press without consuming it, so the parent's own handler runs too.
        QCOMPARE(parent.presses, 1);
    }

    // The box is centred on the parent, then shifted by the relative
    // position; it is filled with the background colour.
    void boxGeometry_data()
    {
        QTest::addColumn<QSize>("hints");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QRect>("box");
        // Centring gives (40 - 14) / 2 = 13 on both axes.
        QTest::newRow("default") << QSize(0, 0) << QPointF(0, 0) << QRect(13, 13, 14, 14);
        // Shifted by 13, the box starts at 26 and its last pixel is 39, flush with the parent's
        // corner.
        QTest::newRow("status") << QSize(0, 0) << QPointF(13, 13) << QRect(26, 26, 14, 14);
        // The 21 x 15 icon covers columns 10 to 30 and rows 13 to 27. This rectangle is one
        // smaller each way, and the probes two pixels past it, at column 31 and row 28, fall just
        // outside the icon.
        QTest::newRow("camera") << QSize(21, 15) << QPointF(0, 0) << QRect(10, 13, 20, 14);
        // A side of 10 is centred at 15, and the shift of (-10, -5) moves it to (5, 10).
        QTest::newRow("negative shift")
            << QSize(10, 10) << QPointF(-10, -5) << QRect(5, 10, 10, 10);
    }

    void boxGeometry()
    {
        QFETCH(QSize, hints);
        QFETCH(QPointF, position);
        QFETCH(QRect, box);
        Parent parent;
        // Declared after the parent, so it is destroyed first and removes itself from the parent's
        // children.
        QtMaterialBadge badge;
        badge.setParent(&parent);
        badge.setWidthHint(hints.width());
        badge.setHeightHint(hints.height());
        badge.setRelativePosition(position);
        // Has to follow the hints, because the effective width and height that size the icon come
        // from them.
        badge.setIcon(SolidIcon(QSize(badge.effectiveWidth(), badge.effectiveHeight()), Qt::red));
        const QImage shown = Grab(parent);
        const QPoint centre = box.center();
        QCOMPARE(QColor(shown.pixel(centre)), QColor(Qt::red));
        const QPoint outside[] = { { centre.x(), box.top() - 2 }, { box.right() + 2, centre.y() },
            { box.left() - 2, centre.y() }, { centre.x(), box.bottom() + 2 } };
        for (const QPoint& point : outside) {
            // Skips probes that miss the image: in the "status" row the box ends at 39, so the
            // right and bottom ones would be at 41.
            if (shown.rect().contains(point))
                QCOMPARE(QColor(shown.pixel(point)), QColor(Qt::black));
        }
    }

    // The camera badge: a 21 x 15 icon over a 40 x 40 parent, drawn into
    // (10, 13, 21, 15) in its own colours.
    void iconIsDrawnIntoItsRoundedBox()
    {
        Parent parent;
        QtMaterialBadge badge;
        badge.setParent(&parent);
        badge.setWidthHint(21);
        badge.setHeightHint(15);
        badge.setBackgroundColor(QColor(0, 0, 0, 0));
        badge.setIcon(SolidIcon(QSize(21, 15), Qt::blue));
        const QImage shown = Grab(parent);
        // Exact centring gives (9.5, 12.5), which rounds up to (10, 13). The last pixel inside is
        // then (30, 27).
        const QRect target(10, 13, 21, 15);
        QCOMPARE(QColor(shown.pixel(target.topLeft())), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(target.bottomRight())), QColor(Qt::blue));
        // The three probes sit one pixel outside the box, so an offset or a size wrong by one
        // shows up here.
        QCOMPARE(QColor(shown.pixel(target.left() - 1, target.top())), QColor(Qt::black));
        QCOMPARE(QColor(shown.pixel(target.right() + 1, target.bottom())), QColor(Qt::black));
        QCOMPARE(QColor(shown.pixel(target.left(), target.bottom() + 1)), QColor(Qt::black));
    }

    // An icon, while set, is drawn instead of the text; a new text drops it.
    void textAndIconReplaceEachOther()
    {
        Parent parent;
        QtMaterialBadge badge;
        badge.setParent(&parent);
        badge.setBackgroundColor(QColor(0, 0, 0, 0));
        badge.setTextColor(QColor(0, 255, 0));
        badge.setText(QStringLiteral("8"));
        // Kept as the baseline for the comparison after the icon has come and gone.
        const QImage textOnly = Grab(parent);

        badge.setIcon(SolidIcon(QSize(14, 14), Qt::blue));
        QCOMPARE(badge.text(), QStringLiteral("8"));
        const QImage iconOnly = Grab(parent);
        QCOMPARE(QColor(iconOnly.pixel(20, 20)), QColor(Qt::blue));

        // The text is the same as before, yet setting it must still drop the icon. A setter that
        // returned early on equal text would fail here.
        badge.setText(QStringLiteral("8"));
        QVERIFY(badge.icon().isNull());
        QCOMPARE(Grab(parent), textOnly);
        // Makes sure the baseline shows green text, since two blank images would also compare
        // equal. The scan covers the box, 13 to 26 each way, and the thresholds accept antialiased
        // strokes but not white ones.
        bool green = false;
        for (int y = 13; y < 27 && !green; ++y) {
            for (int x = 13; x < 27 && !green; ++x)
                green = qGreen(textOnly.pixel(x, y)) > 150 && qBlue(textOnly.pixel(x, y)) < 100;
        }
        QVERIFY(green);
    }

    void badHintsFallBackToTheDefault()
    {
        QtMaterialBadge badge;
        // Each warning is announced just before the setter that logs it; otherwise the expectation
        // would go unmet.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("negative width")));
        badge.setWidthHint(-8);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("negative height")));
        badge.setHeightHint(-1);
        QCOMPARE(badge.widthHint(), 0);
        QCOMPARE(badge.effectiveHeight(), 14);
        badge.setWidthHint(21);
        badge.setHeightHint(15);
        // The preferred size is a square on the longer side, so 21 and 15 give 21 x 21.
        QCOMPARE(badge.sizeHint(), QSize(21, 21));
    }

    // Whatever its background colour, the badge paints no disc: over the
    // parent only its text or icon shows.
    void aBadgePaintsNoDisc_data()
    {
        QTest::addColumn<QColor>("background");
        // An invalid colour marks the row that leaves the theme's background in place.
        QTest::newRow("theme's") << QColor();
        QTest::newRow("own") << QColor(Qt::red);
    }

    void aBadgePaintsNoDisc()
    {
        QFETCH(QColor, background);
        Parent parent;
        QtMaterialBadge badge;
        badge.setParent(&parent);
        if (background.isValid())
            badge.setBackgroundColor(background);
        // The default text "+1" would be painted as well. With no text and no icon, any pixel that
        // is not black would have to come from the background.
        badge.setText(QString());
        const QImage shown = Grab(parent);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                QCOMPARE(QColor(shown.pixel(x, y)), QColor(Qt::black));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
NVCLASS_TEST_MAIN(TestMaterialBadge)
#include "tst_materialbadge.moc"
