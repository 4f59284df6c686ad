#include "TestEnv.h"

#include "core/PeerText.h"

#include <QTextDocument>

namespace {

QString Chars(std::initializer_list<char32_t> chars)
{
    QString text;
    for (const char32_t c : chars)
        text += QString::fromUcs4(&c, 1);
    return text;
}

const QString kFsi = Chars({ 0x2068 });
const QString kPdi = Chars({ 0x2069 });
const QString kPdf = Chars({ 0x202C });
const QString kRlo = Chars({ 0x202E });
const QString kRle = Chars({ 0x202B });
const QString kRli = Chars({ 0x2067 });

} // namespace

// Names as the client shows them, chat lines as bidi isolates and tooltips
// that show what was written.
class TestPeerText : public QObject
{
    Q_OBJECT

private slots:
    void aNameIsOneLineOfVisibleCharacters_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("小明") << QStringLiteral("小明");
        QTest::newRow("markup stays text")
            << QStringLiteral("<b>粗</b>") << QStringLiteral("<b>粗</b>");
        QTest::newRow("zero width space") << QStringLiteral("小\u200B明") << QStringLiteral("小明");
        QTest::newRow("zero width joiner and non-joiner")
            << QStringLiteral("\u200C小\u200D明\u2060") << QStringLiteral("小明");
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF小明") << QStringLiteral("小明");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202E明小\u202C") << QStringLiteral("明小");
        QTest::newRow("marks and isolates")
            << QStringLiteral("\u200F\u2067小明\u2069\u200E\u061C") << QStringLiteral("小明");
        QTest::newRow("line feed") << QStringLiteral("小\n明") << QStringLiteral("小 明");
        QTest::newRow("carriage return, tab, separators")
            << QStringLiteral("小\r\n\t明\u2028王\u2029李") << QStringLiteral("小 明 王 李");
        QTest::newRow("other controls")
            << QStringLiteral("小\u0007\u001B明\u007F\u0085") << QStringLiteral("小明");
        QTest::newRow("blanks at the ends and in a row")
            << QStringLiteral("\u3000 小  \u00A0明\u2800 ") << QStringLiteral("小 明");
        QTest::newRow("variation selector and grapheme joiner")
            << QStringLiteral("小\uFE0F明\u034F") << QStringLiteral("小明");
        QTest::newRow("Hangul fillers")
            << QStringLiteral("\u3164\u115F小明\uFFA0") << QStringLiteral("小明");
        QTest::newRow("tags") << QStringLiteral("小明") + Chars({ 0xE0041, 0xE007F })
                              << QStringLiteral("小明");
        const QString loneSurrogate = QStringLiteral("小") + QChar(0xD800) + QStringLiteral("明");
        QTest::newRow("a lone surrogate shows as a replacement character")
            << loneSurrogate << QStringLiteral("小\uFFFD明");
        QTest::newRow("characters beyond the first plane stay")
            << Chars({ 0x20BB7, 0x1F600 }) << Chars({ 0x20BB7, 0x1F600 });
        QTest::newRow("right-to-left letters stay")
            << QStringLiteral("علي") << QStringLiteral("علي");
        QTest::newRow("only invisible characters") << QStringLiteral("\u200B\u202E\n") << QString();
        const QString longest(PeerText::kLongestName, QChar(0x6B27));
        QTest::newRow("as long as a name may be") << longest << longest;
        QTest::newRow("longer: cut") << QString(100000, QChar(0x6B27)) << longest + QChar(0x2026);
        QTest::newRow("cut at a blank: no blank before the cut")
            << QString(PeerText::kLongestName, QLatin1Char('a')) + QStringLiteral(" b")
            << QString(PeerText::kLongestName, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("characters beyond the first plane count once")
            << QString(PeerText::kLongestName, QChar(0x6B27)).left(PeerText::kLongestName - 1)
                + Chars({ 0x1F600, 0x1F600 })
            << QString(PeerText::kLongestName - 1, QChar(0x6B27)) + Chars({ 0x1F600 })
                + QChar(0x2026);
    }

    void aNameIsOneLineOfVisibleCharacters()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QCOMPARE(PeerText::Name(written), shown);
        QCOMPARE(PeerText::Name(shown), shown); // once is enough
    }

    void eachChatLineIsAnIsolate_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("abc") << kFsi + "abc" + kPdi;
        QTest::newRow("empty") << QString() << kFsi + kPdi;
        const QString overridden = "a" + kRlo + "bc" + kPdf;
        QTest::newRow("an override runs to the end of its line only")
            << "a" + kRlo + "bc\nde" << kFsi + overridden + kPdi + "\n" + kFsi + "de" + kPdi;
        QTest::newRow("a closed override stays as written")
            << "a" + kRlo + "b" + kPdf + "c" << kFsi + "a" + kRlo + "b" + kPdf + "c" + kPdi;
        QTest::newRow("nested controls close innermost first")
            << kRle + "a" + kRli + "b" << kFsi + kRle + "a" + kRli + "b" + kPdi + kPdf + kPdi;
        QTest::newRow("a closing isolate without its opening is dropped")
            << "a" + kPdi + "b" << kFsi + "ab" + kPdi;
        QTest::newRow("an isolate closes the embeddings inside it")
            << kRli + kRle + "a" + kPdi + "b" << kFsi + kRli + kRle + "a" + kPdi + "b" + kPdi;
        QTest::newRow("a closing embedding does not close an isolate")
            << kRli + "a" + kPdf + "b" << kFsi + kRli + "a" + kPdf + "b" + kPdi + kPdi;
        QTest::newRow("carriage return and line feed")
            << QStringLiteral("a\r\nb") << kFsi + "a" + kPdi + "\n" + kFsi + "b" + kPdi;
        QTest::newRow("line separator")
            << QStringLiteral("a\u2028b") << kFsi + "a" + kPdi + "\u2028" + kFsi + "b" + kPdi;
    }

    void eachChatLineIsAnIsolate()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QCOMPARE(PeerText::IsolatedLines(written), shown);
    }

    // A tooltip takes what looks like markup as markup; the one made here
    // reads as the text that was written, on one line.
    void aToolTipShowsTheTextAsWritten()
    {
        const QString written = QStringLiteral("<b>粗</b> & <img src=x> 王老师");
        const QString tip = PeerText::ToolTip(written);
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        QCOMPARE(document.toPlainText(), written);
        QCOMPARE(document.blockCount(), 1);
    }
};

NVCLASS_TEST_MAIN_CORE(TestPeerText)
#include "tst_peertext.moc"
