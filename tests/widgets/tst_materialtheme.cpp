/*
 * Checks the theme's colour lookup by name, its palette indexes, its icons and the process-wide
 * style that hands the colours out. Default colours are read both through the shared style and
 * from a fresh theme, which must agree. Tests that change colours do so on a local theme, because
 * a change to the shared one would carry over into the tests that run later. Wrong names and
 * indexes are checked by the warning they log as well as by their result.
 */
#include "TestEnv.h"

#include "core/Resources.h"
#include "widgets/QtMaterialStyle.h"
#include "widgets/QtMaterialTheme.h"

#include <QRegularExpression>

// The kit's one theme: its named colours and how a missing name is reported.
class TestMaterialTheme : public QObject
{
    Q_OBJECT

private slots:
    void themeColors_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("color");
        QTest::newRow("primary1") << "primary1" << QColor(0x00, 0xbc, 0xd4);
        QTest::newRow("primary2") << "primary2" << QColor(0x00, 0x97, 0xa7);
        QTest::newRow("primary3") << "primary3" << QColor(0, 0, 0, 138);
        QTest::newRow("accent1") << "accent1" << QColor(0xff, 0x40, 0x81);
        QTest::newRow("accent2") << "accent2" << QColor(0xf5, 0xf5, 0xf5);
        QTest::newRow("accent3") << "accent3" << QColor(0x9e, 0x9e, 0x9e);
        QTest::newRow("text") << "text" << QColor(0, 0, 0, 222);
        QTest::newRow("alternateText") << "alternateText" << QColor(255, 255, 255);
        QTest::newRow("canvas") << "canvas" << QColor(255, 255, 255);
        QTest::newRow("border") << "border" << QColor(0xe0, 0xe0, 0xe0);
        QTest::newRow("disabled") << "disabled" << QColor(0, 0, 0, 66);
        QTest::newRow("disabled2") << "disabled2" << QColor(0, 0, 0, 31);
        QTest::newRow("disabled3") << "disabled3" << QColor(0xe0, 0xe0, 0xe0);
    }

    void themeColors()
    {
        QFETCH(QString, key);
        QFETCH(QColor, color);
        // rgba() packs all four channels, so an entry such as "disabled", black at alpha 66, is
        // also checked for its alpha.
        QCOMPARE(QtMaterialStyle::instance().themeColor(key).rgba(), color.rgba());
        QCOMPARE(QtMaterialTheme().color(key).rgba(), color.rgba());
    }

    void unknownKeyWarnsAndGivesAnInvalidColor_data()
    {
        QTest::addColumn<QString>("key");
        // "disabled", "disabled2" and "disabled3" exist, but there is no "disabled1".
        QTest::newRow("misspelt") << "disabled1";
        QTest::newRow("empty") << "";
        // The lookup is case-sensitive: "canvas" is a key and "Canvas" is not.
        QTest::newRow("case") << "Canvas";
    }

    void unknownKeyWarnsAndGivesAnInvalidColor()
    {
        QFETCH(QString, key);
        // The text must match to the letter, key included, and be announced before the lookup that
        // logs it.
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable("A theme color matching the key '" + key + "' could not be found."));
        QVERIFY(!QtMaterialStyle::instance().themeColor(key).isValid());
    }

    void setColorAddsOrReplaces()
    {
        QtMaterialTheme theme;
        theme.setColor(QStringLiteral("canvas"), Qt::black);
        theme.setColor(QStringLiteral("highlight"), Qt::yellow);
        QCOMPARE(theme.color(QStringLiteral("canvas")), QColor(Qt::black));
        QCOMPARE(theme.color(QStringLiteral("highlight")), QColor(Qt::yellow));
        // The shared style keeps its white canvas, so a theme's changes stay in that one object.
        QCOMPARE(
            QtMaterialStyle::instance().themeColor(QStringLiteral("canvas")), QColor(Qt::white));
    }

    // Keys taken from the palette: its ends, a shade of each block and the
    // colours with alpha; an index outside it changes nothing.
    void paletteEntries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red 50") << 0 << QColor(0xff, 0xeb, 0xee);
        // The first sixteen hues take 14 entries each, ten shades and then four A shades, so pink
        // starts at 14 and its A200 is 14 + 11 = 25. The last of these blocks ends at 15 * 14 + 13
        // = 223.
        QTest::newRow("pink A200") << 25 << QColor(0xff, 0x40, 0x81);
        QTest::newRow("deep orange A700") << 223 << QColor(0xdd, 0x2c, 0x00);
        // From here the blocks have no A shades and take ten entries each: brown from 224, blue
        // grey up to 243, grey up to 253.
        QTest::newRow("brown 50") << 224 << QColor(0xef, 0xeb, 0xe9);
        QTest::newRow("blue grey 900") << 243 << QColor(0x26, 0x32, 0x38);
        QTest::newRow("grey 900") << 253 << QColor(0x21, 0x21, 0x21);
        QTest::newRow("black") << 254 << QColor(0, 0, 0);
        QTest::newRow("transparent") << 256 << QColor(0, 0, 0, 0);
        // Alpha is the fraction of 255, rounded: 0.12 * 255 = 30.6 gives 31, and 0.54 * 255 =
        // 137.7 gives 138.
        QTest::newRow("black 0.12") << 261 << QColor(0, 0, 0, 31);
        QTest::newRow("white 0.54") << 264 << QColor(255, 255, 255, 138);
    }

    void paletteEntries()
    {
        QFETCH(int, index);
        QFETCH(QColor, color);
        QtMaterialTheme theme;
        theme.setPaletteColor(QStringLiteral("picked"), index);
        QCOMPARE(theme.color(QStringLiteral("picked")).rgba(), color.rgba());
    }

    void aPaletteIndexOutsideChangesNothing()
    {
        QtMaterialTheme theme;
        // 264 is the last valid index, so 265 and -1 are the nearest ones outside at either end.
        // Each call needs its own expected warning, set up just before it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no palette entry 265")));
        theme.setPaletteColor(QStringLiteral("canvas"), 265);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no palette entry -1")));
        theme.setPaletteColor(QStringLiteral("canvas"), -1);
        QCOMPARE(theme.color(QStringLiteral("canvas")), QColor(Qt::white));
    }

    // One style for the process, owning its theme; never installed.
    void styleIsOneObjectOwningTheTheme()
    {
        QtMaterialStyle& style = QtMaterialStyle::instance();
        QCOMPARE(&QtMaterialStyle::instance(), &style);
        // The theme is found as a QObject child of the style, so it is deleted along with it.
        QCOMPARE(style.findChildren<QtMaterialTheme*>().size(), 1);
        // The application's style is a different object, so theme colours have to be asked of
        // instance() and not of qApp->style().
        QVERIFY(qApp->style() != &style);
    }

    void iconComesFromTheResourceTree()
    {
        // Has to come before the lookups, as the pictures are read from the compiled-in resources.
        RegisterResources();
        const QIcon icon
            = QtMaterialTheme::icon(QStringLiteral("login/x1"), QStringLiteral("close"));
        QVERIFY(!icon.pixmap(23, 23).isNull());
        // A name with no picture still returns an icon, and only its pixmap is null, so a caller
        // has to test the pixmap.
        QVERIFY(QtMaterialTheme::icon(QStringLiteral("login/x1"), QStringLiteral("nothing"))
                    .pixmap(23, 23)
                    .isNull());
    }
};

NVCLASS_TEST_MAIN(TestMaterialTheme)
#include "tst_materialtheme.moc"
