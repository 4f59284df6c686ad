/*
 * Types into a real TextEdit and compares its size, text and style sheet with values worked out
 * from its own font and layout. init() builds and shows a new box before each test and cleanup()
 * destroys it, so typed text and limits do not carry over.
 */
#include "TestEnv.h"

#include "whiteboard/surface/TextEdit.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>

// The in-place text box: it hugs its text up to its limits, gives back the
// text with a line feed wherever it wrapped, and restyles on every size and
// colour it is given.
class TestTextEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextEdit> m_box;

    // Measures with the font the box has at this moment, so call it after any restyling. Fixed
    // pixel widths would depend on the fonts installed.
    int advance(const QString& text) const
    {
        return QFontMetrics(m_box->font()).horizontalAdvance(text);
    }

private slots:
    void init()
    {
        m_box = std::make_unique<TextEdit>();
        m_box->setObjectName(QStringLiteral("PainterTextEdit"));
        m_box->setFontColor(QStringLiteral("#EC2629"));
        m_box->SetGrowthLimits(300, 200);
        m_box->show();
    }

    void cleanup() { m_box.reset(); }

    void theBoxHugsItsText()
    {
        QTest::keyClicks(m_box.get(), QStringLiteral("abc"));
        QCOMPARE(m_box->width(), advance(QStringLiteral("abcaa  ")) + 4);
        QCOMPARE(m_box->height(), int(m_box->document()->size().height() + 5.0));
        QTest::keyClick(m_box.get(), Qt::Key_Return);
        QTest::keyClicks(m_box.get(), QStringLiteral("a longer one"));
        // The widest line sets the width, here the second one. The returned text has a line feed
        // after the last line too.
        QCOMPARE(m_box->width(), advance(QStringLiteral("a longer oneaa  ")) + 4);
        QCOMPARE(m_box->GetAmendText(), QStringLiteral("abc\na longer one\n"));
    }

    void aLongParagraphWrapsAtTheLimit()
    {
        m_box->SetGrowthLimits(120, 60);
        const QString words = QStringLiteral("one two three four five six seven eight nine ten");
        QTest::keyClicks(m_box.get(), words);
        QCOMPARE(m_box->width(), 120);
        QCOMPARE(m_box->height(), 60);
        const QString amended = m_box->GetAmendText();
        QVERIFY(amended.endsWith(QLatin1Char('\n')));
        // More than two feeds means at least three lines, so lineAt(1) below is a real line.
        QVERIFY(amended.count(QLatin1Char('\n')) > 2);
        // The paragraph once, broken where the box broke it.
        QString joined = amended;
        joined.replace(QLatin1Char('\n'), QString());
        QCOMPARE(joined, words);
        const QTextLayout* layout = m_box->document()->begin().layout();
        QCOMPARE(amended.count(QLatin1Char('\n')), layout->lineCount());
        const QTextLine second = layout->lineAt(1);
        QCOMPARE(amended.section(QLatin1Char('\n'), 1, 1),
            words.mid(second.textStart(), second.textLength()));
    }

    void sizeAndColourRestyleEvenWhenUnchanged()
    {
        // The spies start after init() has set this same colour, so the one signal counted comes
        // from the repeated call.
        QSignalSpy sizes(m_box.get(), &TextEdit::FontSizeChange);
        QSignalSpy colours(m_box.get(), &TextEdit::ColorChange);
        m_box->SetFontSize(18);
        m_box->setFontColor(QStringLiteral("#EC2629"));
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(colours.size(), 1);
        m_box->SetFontSize(22);
        QVERIFY(m_box->styleSheet().contains(QStringLiteral("font:22px")));
        // A size change puts #ff0000 in the sheet in place of the colour set before. A colour
        // change keeps the size, so set the size first and the colour after it.
        QVERIFY(m_box->styleSheet().endsWith(QStringLiteral("color:#ff0000;}")));
        m_box->setFontColor(QStringLiteral("#07A6ED"));
        QVERIFY(m_box->styleSheet().contains(QStringLiteral("font:22px")));
        QVERIFY(m_box->styleSheet().contains(QStringLiteral("color:#07A6ED;")));
        QVERIFY(!m_box->styleSheet().contains(QStringLiteral("#ff0000")));
    }
};

NVCLASS_TEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
