/*
 * Drives the chat log's cells (plain and rich text, timestamps, pictures, loading indicators) and
 * the pool of text documents through Qt Test, on real widgets and scenes. A typical test builds a
 * cell, puts it on screen, gives it a width, then compares its size, its selected text or the
 * pixels it paints. Tests that press a cell show it in a view and read what was opened from
 * m_opened, which stands in for the desktop's URL handlers and is emptied before each test
 * function and data row. The pool is shared by the tests, so those that take documents from it
 * give them back at their end.
 */
#include "ChatRows.h"
#include "HostilePictures.h"
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "core/DesktopOpen.h"
#include "core/Resources.h"
#include "ui/chatArea/ChatMessage.h"
#include "ui/chatArea/ChatRichText.h"
#include "ui/chatArea/ChatShownText.h"
#include "ui/chatArea/TextDocumentPool.h"
#include "ui/chatArea/Timestamp.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QTextDocument>

using namespace chatrows;

namespace {

// The cell as it looks on a white background.
QImage Render(QGraphicsItem* item)
{
    // The scene is a temporary one, and the item is taken out again before it ends, because a
    // scene deletes the items it still holds. The caller therefore still owns the item afterwards;
    // one that was in another scene has left it.
    QGraphicsScene scene;
    scene.addItem(item);
    const QRectF rect = item->sceneBoundingRect();
    // The image has the item's own size, rounded to whole pixels, so a pixel position in it is a
    // position in the cell.
    QImage image(rect.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target have the same size, so nothing is scaled, only moved: an item whose
    // rectangle starts at (-12, -12), as the indicator's does, lands at (0, 0) of the image.
    scene.render(&painter, QRectF(QPointF(0, 0), rect.size()), rect);
    painter.end();
    scene.removeItem(item);
    return image;
}

// Finds the pixel of the lowest lightness, the first one in reading order if several tie. On a
// light background this is the core of a glyph's stroke, clear of its blended edges. A blank or
// empty image gives white.
QColor Darkest(const QImage& image)
{
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() < darkest.lightness())
                darkest = colour;
        }
    }
    return darkest;
}

// Compares channel by channel and ignores alpha. With the default tolerance #333333, 51 in each
// channel, matches values from 39 to 63, which leaves room for the smoothing of glyph edges.
bool Near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A cell laid out on screen at `width`, as the log would leave it.
template <typename Cell> Cell* Shown(Cell* cell, qreal width = 300)
{
    // Being on screen comes first, so the layout that follows is made in a cell that may hold a
    // document. The same pointer is returned, still owned by the caller until a scene takes it.
    cell->setOnScreen(true);
    cell->applyWidth(width);
    return cell;
}

// One cell in a view of its own on screen, to be pressed with the mouse.
struct CellOnScreen
{
    // The scene takes ownership of the cell, so a test that uses this must not delete it. Showing
    // the view only asks for a window; wait for exposed() before pressing.
    CellOnScreen(QGraphicsItem* cell, int side)
    {
        scene.addItem(cell);
        view.resize(side, side);
        view.show();
    }
    // Runs the event loop until the window is exposed and gives false if that takes too long, so a
    // test should verify the result before it presses.
    bool exposed() { return QTest::qWaitForWindowExposed(&view); }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // A graphics view receives its mouse events through its viewport, and mapFromScene gives
        // viewport coordinates, so `at` is a point in the scene wherever the view has placed it.
        QTest::mouseClick(view.viewport(), button, {}, view.mapFromScene(at));
    }

    // Declared before the view, which is built on its address; members are destroyed in reverse
    // order, so the view goes before the scene it shows.
    QGraphicsScene scene;
    QGraphicsView view { &scene };
};

} // namespace

// The cells of the chat log and the pool of their documents.
class TestChatCells : public QObject
{
    Q_OBJECT

    nvclass::test::UrlRecorder m_opened;

private slots:
    // Runs once before all tests. From here on, QDesktopServices::openUrl for these schemes calls
    // the recorder's "open" instead of starting a program, so a test can check exactly what would
    // have been opened.
    void initTestCase()
    {
        RegisterResources();
        for (const char* scheme : { "http", "https", "file", "ftp" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }

    // Qt Test calls this before each test function and again for each data row, so the recorded
    // URLs belong to the current row alone.
    void init() { m_opened.opened.clear(); }

    // ---- The pool --------------------------------------------------------

    void thePoolReusesTheLastGivenBackFirst()
    {
        // The pool works as a stack: a goes back first and b second, so b comes out first and a
        // after it.
        TextDocumentPool& pool = TextDocumentPool::storage();
        QTextDocument* a = pool.takeDocument();
        QTextDocument* b = pool.takeDocument();
        QVERIFY(a && b && a != b);
        QVERIFY(!a->isUndoRedoEnabled());
        pool.giveBackDocument(a);
        pool.giveBackDocument(b);
        QCOMPARE(pool.takeDocument(), b);
        QCOMPARE(pool.takeDocument(), a);
        // Counted while both documents are out, so that giving back a null pointer can be seen to
        // add nothing.
        const int idle = pool.idleCount();
        pool.giveBackDocument(nullptr);
        QCOMPARE(pool.idleCount(), idle);
        pool.giveBackDocument(a);
        pool.giveBackDocument(b);
    }

    void aDocumentComesBackEmptyWithItsSettings()
    {
        // The text is cleared on return, but the default font stays: the 31 pixels set here are
        // still there on the next take. Whoever takes a document must therefore set its font and
        // not count on a fresh one.
        TextDocumentPool& pool = TextDocumentPool::storage();
        QTextDocument* document = pool.takeDocument();
        QFont font;
        font.setPixelSize(31);
        document->setDefaultFont(font);
        document->setPlainText(QStringLiteral("kept"));
        pool.giveBackDocument(document);
        QCOMPARE(pool.takeDocument(), document);
        QVERIFY(document->isEmpty());
        QCOMPARE(document->defaultFont().pixelSize(), 31);
        pool.giveBackDocument(document);
    }

    // Given back twice, a document would later be held by two cells.
    void aDocumentGivenBackTwiceIsKeptOnce()
    {
        TextDocumentPool& pool = TextDocumentPool::storage();
        QTextDocument* document = pool.takeDocument();
        // Taken while the document is out, so keeping it once makes idle + 1; keeping it twice
        // would make idle + 2.
        const int idle = pool.idleCount();
        pool.giveBackDocument(document);
        pool.giveBackDocument(document);
        QCOMPARE(pool.idleCount(), idle + 1);
        QCOMPARE(pool.takeDocument(), document);
        // A second entry for the same document would come out here, while the first is still in
        // use.
        QTextDocument* next = pool.takeDocument();
        QVERIFY(next != document);
        pool.giveBackDocument(next);
        pool.giveBackDocument(document);
    }

    // ---- The text cell ---------------------------------------------------

    void kindsChooseSizeColourAndBubble_data()
    {
        // The bubble column is the colour expected near the cell's left edge; for kinds without a
        // bubble that is the white background Render() fills in.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("bubble");
        const QColor none(Qt::white);
        QTest::newRow("time") << 1 << false << 12 << QColor("#999999") << none;
        QTest::newRow("sender") << 2 << true << 14 << QColor("#999999") << none;
        QTest::newRow("picture sender") << 4 << false << 14 << QColor("#999999") << none;
        QTest::newRow("own body") << 8 << true << 14 << QColor("#333333") << QColor("#e6f4ff");
        QTest::newRow("other body") << 8 << false << 14 << QColor("#333333") << QColor("#e8ebed");
        // A kind with no style of its own keeps the size of the font it was given, here the 17
        // pixels set in the test, with the body's text colour and no bubble.
        QTest::newRow("other kind") << 3 << false << 17 << QColor("#333333") << none;
    }

    void kindsChooseSizeColourAndBubble()
    {
        QFETCH(int, kind);
        QFETCH(bool, own);
        QFETCH(int, pixelSize);
        QFETCH(QColor, text);
        QFETCH(QColor, bubble);
        // 17 is neither of the sizes the known kinds use, 12 and 14, so a size passed through
        // unchanged cannot be mistaken for a chosen one.
        QFont font;
        font.setPixelSize(17);
        auto* cell = Shown(
            new ChatText(QStringLiteral("WWW"), Markup(QStringLiteral("WWW")), font, kind, own));
        QCOMPARE(cell->cellFont().pixelSize(), pixelSize);
        const QImage image = Render(cell);
        // Column 1 at half height lies left of the text, so it shows the bubble or the bare
        // background and not a glyph.
        QCOMPARE(image.pixelColor(1, image.height() / 2), bubble);
        // Smoothing blends glyph edges with what is behind them, so the text colour is looked for
        // in the darkest pixel and within a tolerance; the message names the colour found.
        QVERIFY2(Near(Darkest(image), text), qPrintable(Darkest(image).name()));
        // Render() has taken the cell out of its scene again, so deleting it falls to the test.
        delete cell;
    }

    void aPlainTextCellShowsItsTextAsMarkupWould_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("own");
        QTest::newRow("time") << QStringLiteral("12:05") << 1 << false;
        QTest::newRow("sender") << QStringLiteral("guest01") << 2 << false;
        QTest::newRow("own body") << QStringLiteral("hello there") << 8 << true;
        // Holds both tags and a ready-made entity: "&lt;" has to stay four visible characters and
        // not turn into "<", which calls for escaping the ampersand as well.
        QTest::newRow("markup characters") << QStringLiteral("<b>a & b</b> &lt;") << 8 << false;
        QTest::newRow("wrapping") << QStringLiteral("many words ").repeated(20) << 8 << false;
        QTest::newRow("empty") << QString() << 8 << false;
    }

    // A cell made from plain text makes its markup when laid out instead of
    // keeping it; it must look, size and copy exactly as one given the markup.
    void aPlainTextCellShowsItsTextAsMarkupWould()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(bool, own);
        // The two cells differ only in where the markup comes from: this one is handed
        // Markup(text), the other makes its own from the plain text. Both wrap at 200, so sizes
        // and pixels can be compared exactly.
        auto* given = Shown(new ChatText(text, Markup(text), QFont(), kind, own), 200);
        auto* plain = Shown(new ChatText(text, QFont(), kind, own), 200);
        QCOMPARE(plain->boundingRect(), given->boundingRect());
        QCOMPARE(plain->baselineAscent(), given->baselineAscent());
        // The point (-1, -1) is no place in the cell but asks for all of it; the selected text is
        // then the raw text the cell was made from.
        plain->selectWordAt(QPointF(-1, -1));
        given->selectWordAt(QPointF(-1, -1));
        QCOMPARE(plain->selectedText(), given->selectedText());
        QCOMPARE(plain->plainText(), text);
        QCOMPARE(Render(plain), Render(given));
        delete plain;
        delete given;
    }

    // Making a cell neither lays it out nor takes a document. Until applyWidth() is called its
    // rectangle has the size -1 by -1, that of an unset QSizeF, which is not the same as an empty
    // cell of size zero.
    void aCellWithoutAWidthHasNoSize()
    {
        ChatText cell(QStringLiteral("a"), Markup(QStringLiteral("a")), QFont(), 8, false);
        QCOMPARE(cell.boundingRect(), QRectF(0, 0, -1, -1));
        QVERIFY(!cell.hasDocument());
    }

    // Off screen a cell keeps its size but no document.
    void onlyACellOnScreenHoldsADocument()
    {
        ChatText cell(QStringLiteral("hello"), Markup(QStringLiteral("hello")), QFont(), 8, false);
        // Laying out off screen still has to find the size, since the log needs it to place the
        // rows, yet no document may be held once the call is over.
        cell.applyWidth(300);
        QVERIFY(!cell.hasDocument());
        const QRectF size = cell.boundingRect();
        QVERIFY(size.width() > 10 && size.height() > 10);
        cell.setOnScreen(true);
        QVERIFY(cell.hasDocument());
        cell.setOnScreen(false);
        QVERIFY(!cell.hasDocument());
        QCOMPARE(cell.boundingRect(), size);
        // Without its document the cell paints nothing: at its left edge, where the bubble would
        // be, the background is still white.
        QCOMPARE(Render(&cell).pixelColor(2, int(size.height() / 2)), QColor(Qt::white));
    }

    void longTextWrapsAtTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("short") << QStringLiteral("a short line") << false;
        QTest::newRow("words") << QStringLiteral("many words ").repeated(20) << true;
        // 200 letters without a space cannot wrap between words, so this row needs breaks inside
        // the word to stay within the width.
        QTest::newRow("one long word") << QStringLiteral("x").repeated(200) << true;
    }

    // Without a chat pane the cell wraps at the width its row gives it.
    void longTextWrapsAtTheWidth()
    {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        // One letter gives the height of a single line in the same font and bubble, the measure
        // for whether the other cell has wrapped.
        ChatText oneLine(QStringLiteral("a"), Markup(QStringLiteral("a")), QFont(), 8, false);
        oneLine.applyWidth(200);
        ChatText cell(text, Markup(text), QFont(), 8, false);
        cell.applyWidth(200);
        QVERIFY(cell.boundingRect().width() <= 200);
        // Compares the outcome with the flag, so a short text that grew a second line fails just
        // as a long one that stayed on one line does.
        QCOMPARE(cell.boundingRect().height() > oneLine.boundingRect().height(), wraps);
    }

    // The two rows take different paths: on screen a held document has to be wrapped again, off
    // screen the size has to be found anew with no document held.
    void aNewWidthWrapsTheTextAnew_data()
    {
        QTest::addColumn<bool>("onScreen");
        QTest::newRow("on screen") << true;
        QTest::newRow("off screen") << false;
    }

    // A window made wider or narrower gives each cell its new width: the
    // text wraps anew, as in a cell laid out at that width from the start.
    void aNewWidthWrapsTheTextAnew()
    {
        QFETCH(bool, onScreen);
        const QString text = QStringLiteral("many words ").repeated(40);
        ChatText cell(text, Markup(text), QFont(), 8, false);
        cell.setOnScreen(onScreen);
        cell.applyWidth(200);
        const QRectF narrow = cell.boundingRect();
        cell.applyWidth(400);
        const QRectF wide = cell.boundingRect();
        QVERIFY2(wide.height() < narrow.height(), "the text kept its narrow wrapping");
        // More than 200 shows that the lines really use the new room, and at most 400 that they
        // keep to it.
        QVERIFY(wide.width() > 200 && wide.width() <= 400);

        ChatText fresh(text, Markup(text), QFont(), 8, false);
        fresh.setOnScreen(onScreen);
        fresh.applyWidth(400);
        QCOMPARE(wide, fresh.boundingRect());
        // An off-screen cell paints nothing, so both are put on screen for the comparison of
        // pixels; otherwise two blank images would match. Afterwards the cell goes back to the
        // state its row asks for.
        cell.setOnScreen(true);
        fresh.setOnScreen(true);
        QCOMPARE(Render(&cell), Render(&fresh));
        cell.setOnScreen(onScreen);

        // Back at the first width the size must be exactly the first one, so nothing of the wide
        // layout may linger.
        cell.applyWidth(200);
        QCOMPARE(cell.boundingRect(), narrow);
    }

    // The raw text differs from the markup on purpose, which shows where a selection comes from: a
    // dragged or paragraph selection reads the document, the whole cell gives "raw". An inline
    // picture is copied as its key without the prefix, so "ab", the smile and "cd" make
    // "absmilecd". Points are in scene coordinates.
    void selectionsFollowTheDocument()
    {
        const QString html = QStringLiteral("<p>first para</p><p>ab<img src=\"key:smile\">cd</p>");
        auto* cell = Shown(new ChatText(QStringLiteral("raw"), html, QFont(), 8, false));
        QGraphicsScene scene;
        scene.addItem(cell);
        const QRectF rect = cell->sceneBoundingRect();
        cell->beginSelectionAt(rect.topLeft());
        // The end point lies 50 pixels outside the cell both ways; a drag that leaves the cell
        // selects up to the end of the text.
        cell->extendSelectionTo(rect.bottomRight() + QPointF(50, 50));
        QCOMPARE(cell->selectedText(), QStringLiteral("first para\nabsmilecd"));
        // Clearing keeps where the selection began.
        cell->clearSelection();
        QVERIFY(cell->selectedText().isEmpty());
        // Extending without a new beginning works from the kept anchor. So close to the left edge
        // the point may fall before or after the first letters, depending on the font, so an empty
        // result or any beginning of "first" will do.
        cell->extendSelectionTo(QPointF(rect.left() + 4, rect.top() + 6));
        QVERIFY(cell->selectedText().isEmpty()
            || QStringLiteral("first").startsWith(cell->selectedText()));
        // A paragraph comes without the separator before it.
        cell->selectBlockAt(QPointF(rect.left() + 6, rect.bottom() - 6));
        QCOMPARE(cell->selectedText(), QStringLiteral("absmilecd"));
        cell->selectBlockAt(QPointF(rect.left() + 6, rect.top() + 6));
        QCOMPARE(cell->selectedText(), QStringLiteral("first para"));
        // The whole cell is the text as written.
        cell->selectWordAt(QPointF(-1, -1));
        QCOMPARE(cell->selectedText(), QStringLiteral("raw"));
        cell->selectWordAt(QPointF(rect.left() + 8, rect.top() + 6));
        QCOMPARE(cell->selectedText(), QStringLiteral("first"));
    }

    // From just after the first selected character to the end of the last;
    // a cleared selection, or a cell without its document, has none.
    void aPointIsOverTheSelectionFromItsFirstCharacterOn()
    {
        auto* cell = Shown(new ChatText(
            QStringLiteral("abcdef"), Markup(QStringLiteral("abcdef")), QFont(), 8, false));
        QGraphicsScene scene;
        scene.addItem(cell);
        const QRectF rect = cell->sceneBoundingRect();
        // One pixel inside the left edge, which is before the end of the first character; the same
        // at the right edge is past the last one.
        const QPointF firstEdge(rect.left() + 1, rect.center().y());
        const QPointF end(rect.right() - 1, rect.center().y());
        QVERIFY(!cell->isInsideSelection(rect.center()));
        cell->selectWordAt(QPointF(-1, -1));
        // Even with all of the text selected this point does not count, because the area begins
        // after the first character.
        QVERIFY(!cell->isInsideSelection(firstEdge));
        QVERIFY(cell->isInsideSelection(rect.center()));
        QVERIFY(cell->isInsideSelection(end));
        // Selected backwards, then cleared: the anchor stays at the end.
        cell->beginSelectionAt(end);
        // Dragged from right to left, so the anchor is behind the moving end; the area between
        // them must be found in this order too.
        cell->extendSelectionTo(firstEdge);
        QVERIFY(cell->isInsideSelection(rect.center()));
        cell->clearSelection();
        QVERIFY(!cell->isInsideSelection(rect.center()));
        cell->selectWordAt(QPointF(-1, -1));
        // Leaving the screen gives up the document, and with it the positions a point could be
        // compared with.
        cell->setOnScreen(false);
        QVERIFY(!cell->isInsideSelection(rect.center()));
    }

    // A time cell that keeps its moment.
    void aTimestampShowsItsMomentAsWritten()
    {
        const QDateTime moment(QDate(2024, 3, 5), QTime(8, 2, 16));
        Timestamp cell(moment, QStringLiteral("hh:mm:ss"), QFont());
        QCOMPARE(cell.dateTime(), moment);
        QCOMPARE(cell.plainText(), QStringLiteral("08:02:16"));
        QCOMPARE(cell.type(), int(ChatLineContent::KindTime));
        QCOMPARE(cell.cellFont().pixelSize(), 12);
        // The class has to carry its own meta-object; without one the name reported would be that
        // of its base.
        QCOMPARE(cell.metaObject()->className(), "Timestamp");
        // Text in single quotes is copied literally by Qt's date formats, so the result is "<b>"
        // and the hour 08, and the cell must treat that as text and not as a tag.
        Timestamp marked(moment, QStringLiteral("'<b>'hh"), QFont());
        QCOMPARE(marked.plainText(), QStringLiteral("<b>08"));
    }

    // A peer's text keeps its line breaks, and copies as it came.
    void aPeersLineBreaksAreKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line feed") << QStringLiteral("first\nsecond");
        QTest::newRow("carriage return and line feed") << QStringLiteral("first\r\nsecond");
    }

    void aPeersLineBreaksAreKept()
    {
        QFETCH(QString, text);
        auto* oneLine = Shown(new ChatText(QStringLiteral("first"), QFont(), 8, false));
        auto* cell = Shown(new ChatText(text, QFont(), 8, false));
        // Half a line more than the single-line cell is enough to prove a second line, without
        // relying on the exact spacing between lines.
        const qreal line = QFontMetricsF(cell->cellFont()).height();
        QVERIFY(cell->boundingRect().height() > oneLine->boundingRect().height() + line / 2);
        // Selecting the block at the middle yields both lines, so the break lies within one
        // paragraph. It is copied as a plain line feed in either row, while the whole-cell copy
        // below gives back the carriage return too.
        cell->selectBlockAt(cell->sceneBoundingRect().center());
        QCOMPARE(cell->selectedText(), QStringLiteral("first\nsecond"));
        cell->selectWordAt(QPointF(-1, -1));
        QCOMPARE(cell->selectedText(), text);
        delete cell;
        delete oneLine;
    }

    // A text longer than anyone types is laid out only in part, marked with
    // an ellipsis; the whole cell still copies all of it.
    void aTextLongerThanAnyPersonTypesIsShownCut_data()
    {
        QTest::addColumn<QString>("text");
        // How many UTF-16 units of the text are expected before the ellipsis.
        QTest::addColumn<int>("shown");
        const int limit = ChatShownText::kShownLimit;
        QTest::newRow("one long run") << QString(limit * 2, QLatin1Char('x')) << limit;
        QTest::newRow("words") << QStringLiteral("word ").repeated(limit) << limit;
        // After limit - 1 letters the first emoji takes two units, at limit - 1 and limit. Cutting
        // at the limit would keep half of it, so the cut moves one unit back and the emoji is left
        // out whole.
        QTest::newRow("a character not split at the cut") << QString(limit - 1, QLatin1Char('x'))
                + QStringLiteral("\U0001F600").repeated(4) << limit - 1;
        // A text of exactly the limit is not cut and gets no ellipsis; cutting starts one unit
        // later.
        QTest::newRow("just short enough") << QString(limit, QLatin1Char('x')) << limit;
    }

    void aTextLongerThanAnyPersonTypesIsShownCut()
    {
        QFETCH(QString, text);
        QFETCH(int, shown);
        auto* cell = Shown(new ChatText(text, QFont(), 8, false));
        const QRectF rect = cell->sceneBoundingRect();
        QVERIFY(rect.width() <= 300);
        cell->beginSelectionAt(rect.topLeft());
        cell->extendSelectionTo(rect.bottomRight() + QPointF(50, 50));
        const QString expected = text.size() > shown ? text.left(shown) + QChar(0x2026) : text;
        // Both sides are simplified so that spaces at the cut or at line ends do not decide the
        // result; the letters and the ellipsis still have to match.
        QCOMPARE(cell->selectedText().simplified(), expected.simplified());
        QCOMPARE(cell->plainText(), text);
        cell->selectWordAt(QPointF(-1, -1));
        QCOMPARE(cell->selectedText(), text);
        delete cell;
    }

    // Runs without a break point get break points of their own, so that
    // wrapping them costs what their length does; nothing else changes.
    void longRunsGetBreakPoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("breaks");
        // One character more than a run may have without break points, the shortest run that gets
        // them.
        const QString run = QString(ChatShownText::kLongRun + 1, QLatin1Char('x'));
        QTest::newRow("words") << QStringLiteral("many words ").repeated(200) << 0;
        // Lines may break between any two of these characters already, so even 2000 of them in a
        // row are no long run.
        QTest::newRow("Chinese breaks anywhere") << QString(2000, QChar(0x4e2d)) << 0;
        QTest::newRow("a word as long as a run may be")
            << QString(ChatShownText::kLongRun, QLatin1Char('x')) << 0;
        QTest::newRow("one longer") << run << 5;
        QTest::newRow("a run between words")
            << QStringLiteral("a ") + run + QStringLiteral(" b") << 5;
        QTest::newRow("emoji break anywhere") << QStringLiteral("\U0001F600").repeated(41) << 0;
        // Each of these letters takes two UTF-16 units, 82 in all, yet as many breaks are expected
        // as in the run of single-unit letters above: the count goes by whole characters.
        QTest::newRow("letters of a surrogate pair")
            << QStringLiteral("\U0001D400").repeated(41) << 5;
        QTest::newRow("marks with their letter") << QStringLiteral("e\u0301").repeated(41) << 5;
    }

    void longRunsGetBreakPoints()
    {
        QFETCH(QString, text);
        QFETCH(int, breaks);
        const QString broken = ChatShownText::WithBreaks(text);
        // The break points are zero-width spaces, U+200B: they allow a line to wrap but take up no
        // room. AsTyped() has to remove them again and give back the very same text.
        QCOMPARE(broken.count(QChar(0x200B)), breaks);
        QCOMPARE(ChatShownText::AsTyped(broken), text);
        // No character or mark is parted from its other half.
        for (int at = broken.indexOf(QChar(0x200B)); at >= 0;
             at = broken.indexOf(QChar(0x200B), at + 1)) {
            // Reading the neighbour on either side relies on each break standing inside the text,
            // with a character before and after it.
            QVERIFY(!broken.at(at - 1).isHighSurrogate());
            QVERIFY(!broken.at(at + 1).isMark() && !broken.at(at + 1).isLowSurrogate());
        }
        auto* cell = Shown(new ChatText(text, QFont(), 8, false));
        const QRectF rect = cell->sceneBoundingRect();
        QVERIFY(rect.width() <= 300);
        cell->beginSelectionAt(rect.topLeft());
        cell->extendSelectionTo(rect.bottomRight() + QPointF(50, 50));
        // simplified() does not remove zero-width spaces, so this also shows that a selection
        // copied from the cell comes without the added breaks.
        QCOMPARE(cell->selectedText().simplified(), text.simplified());
        delete cell;
    }

    // Only web pages open from a link.
    void linksOpenOnlyWebPages()
    {
        const QString html = QStringLiteral("<a href=\"https://example.com/page\">web</a> . . . <a "
                                            "href=\"file:///etc/passwd\">file</a>");
        auto* cell = Shown(new ChatText(QStringLiteral("links"), html, QFont(), 8, false));
        QGraphicsScene scene;
        scene.addItem(cell);
        QGraphicsView view(&scene);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The middle of each link's text.
        QList<qreal> webXs;
        // Where each link is drawn depends on the font, so the row at mid height is scanned pixel
        // by pixel and every x is sorted by the link found there. The middle entry of each list is
        // then well inside its link.
        QList<qreal> fileXs;
        const QRectF rect = cell->sceneBoundingRect();
        for (qreal x = rect.left(); x < rect.right(); x += 1) {
            const QString link = cell->linkAt(QPointF(x, rect.center().y()));
            if (link.startsWith(QLatin1String("https")))
                webXs << x;
            else if (link.startsWith(QLatin1String("file")))
                fileXs << x;
        }
        QVERIFY(webXs.size() > 4 && fileXs.size() > 4);
        const QPointF web(webXs[webXs.size() / 2], rect.center().y());
        const QPointF file(fileXs[fileXs.size() / 2], rect.center().y());
        // The file link is pressed first, while the list is still empty; after the web link has
        // been opened, an empty list could no longer be asked for.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(file));
        QVERIFY(m_opened.opened.isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(web));
        QCOMPARE(m_opened.opened, QList<QUrl> { QUrl(QStringLiteral("https://example.com/page")) });
    }

    // ---- The like notice -------------------------------------------------

    void aNoticeIsOneLineWithTheLikeAtItsEnd()
    {
        const QString text = QStringLiteral("<b>student1</b> liked the teacher");
        auto* cell = Shown(new ChatRichText(text, text, QFont(), 8, false));
        QCOMPARE(cell->cellFont().pixelSize(), 13);
        // Lays the same text out as plain text in the cell's own font to get the expected size:
        // one unwrapped line, with the document's margins. The cell adds 28 pixels on the right
        // for the like picture.
        QTextDocument document;
        document.setDefaultFont(cell->cellFont());
        document.setPlainText(text);
        QCOMPARE(cell->boundingRect().width(), document.size().width() + 28);
        QCOMPARE(cell->boundingRect().height(), document.size().height());
        // The markup is text.
        cell->selectBlockAt(cell->sceneBoundingRect().center());
        QCOMPARE(cell->selectedText(), text);
        cell->selectWordAt(QPointF(-1, -1));
        QCOMPARE(cell->selectedText(), text); // a double-click changes nothing
        const QImage image = Render(cell);
        // 18 pixels from the right edge is 10 pixels into the 28 added after the text. High red
        // with low blue tells the picture from white and from grey text.
        const QColor like = image.pixelColor(image.width() - 18, 12);
        QVERIFY2(like.red() > 180 && like.blue() < 120, qPrintable(like.name()));
        QVERIFY(image.pixelColor(image.width() - 2, 12).blue() < 200); // the bubble
        delete cell;
    }

    // The text is 190 characters, far too long for 120 pixels. Instead of wrapping it ends in an
    // ellipsis and stays as high as a notice of one letter. The lower bound of 100 makes sure the
    // cut does not waste much of the column.
    void aLongNoticeIsCut()
    {
        const QString text = QStringLiteral("a long like notice ").repeated(10);
        auto* cell = Shown(new ChatRichText(text, text, QFont(), 8, true), 120);
        auto* oneWord = Shown(
            new ChatRichText(QStringLiteral("a"), QStringLiteral("a"), QFont(), 8, true), 120);
        cell->selectBlockAt(cell->sceneBoundingRect().center());
        QVERIFY(cell->selectedText().endsWith(QChar(0x2026)));
        QCOMPARE(cell->boundingRect().height(), oneWord->boundingRect().height());
        // Like picture included, the notice keeps to its column.
        QVERIFY(cell->boundingRect().width() <= 120);
        QVERIFY(cell->boundingRect().width() > 100);
        delete cell;
        delete oneWord;
    }

    // ---- Pictures and their indicator ------------------------------------

    void aPictureIsStretchedToItsCell()
    {
        const QString path = nvclass::test::TestHome() + QStringLiteral("/square.png");
        // A square picture in a cell of 120 by 80 has to grow 12 times across and 8 times down.
        // Were its shape kept it would cover 80 by 80 and leave some corners white. A single
        // colour survives the scaling unchanged.
        QImage square(10, 10, QImage::Format_RGB32);
        square.fill(Qt::red);
        QVERIFY(square.save(path));
        Image cell(QSize(120, 80), path);
        // The picture is read in the background, so the event loop has to run until it is there;
        // rendering earlier could miss it.
        QTRY_VERIFY(!cell.pictureSize().isEmpty());
        const QImage image = Render(&cell);
        QCOMPARE(image.size(), QSize(120, 80));
        for (const QPoint corner : { QPoint(1, 1), QPoint(118, 1), QPoint(1, 78), QPoint(118, 78) })
            QCOMPARE(image.pixelColor(corner), QColor(Qt::red));
    }

    // A picture file may have come from a peer's address: it is read off the
    // GUI thread (nothing is decoded while the cell is made), no larger than
    // its cell shows it, and one that is no picture or declares more pixels
    // than the budget shows the failure picture.
    void aPictureIsReadAwayAndNoLargerThanShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("broken");
        QTest::newRow("own photo") << "photo" << false << false;
        QTest::newRow("received photo") << "photo" << true << false;
        QTest::newRow("received bomb PNG") << "bomb png" << true << true;
        QTest::newRow("own bomb PNG") << "bomb png" << false << true;
        QTest::newRow("received bomb GIF") << "bomb gif" << true << true;
        QTest::newRow("received text") << "text" << true << true;
    }

    void aPictureIsReadAwayAndNoLargerThanShown()
    {
        QFETCH(QString, kind);
        QFETCH(bool, received);
        QFETCH(bool, broken);
        const QString path = nvclass::test::TestHome() + QLatin1Char('/')
            + QString(kind).replace(QLatin1Char(' '), QLatin1Char('-'));
        // Rows of the same kind share one file, written by whichever row runs first. The name has
        // no extension, so saving has to be told the format.
        if (!QFile::exists(path)) {
            QFile file(path);
            if (kind == QLatin1String("photo")) {
                QImage photo(2000, 1500, QImage::Format_RGB32);
                photo.fill(Qt::darkGreen);
                QVERIFY(photo.save(path, "PNG"));
            } else if (kind == QLatin1String("bomb png")) {
                // The declared 30000 by 30000 are 900 million pixels, about 3.6 GB at four bytes
                // each if they were decoded.
                QVERIFY(nvclass::test::WriteBombPng(path, QSize(30000, 30000)));
            } else {
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(kind == QLatin1String("bomb gif")
                        ? nvclass::test::GifOnScreen(QSize(30000, 30000))
                        : QByteArray("not a picture"));
            }
        }
        const QSize shown(120, 90);
        // A received picture starts with the placeholder and is switched to its file afterwards,
        // the way a download ends; an own one is given its file at once.
        Image cell(shown, received ? QString::fromLatin1(ChatMessage::kPlaceholder) : path);
        if (received) {
            cell.setThumbnailPath(path);
            cell.showDownloadedPicture();
        }
        // Checked straight after construction, before the event loop runs: a size here would mean
        // the file was decoded on this thread. A received cell is let off because it began with
        // the placeholder.
        QVERIFY(received || cell.pictureSize().isEmpty());
        QVERIFY(!cell.isBroken());
        if (broken) {
            QTRY_VERIFY(cell.isBroken());
            return;
        }
        // 2000 by 1500 and 120 by 90 are both 4:3, so the picture fills the bound exactly. At a
        // device pixel ratio of 2 that is 240 by 180.
        const QSize bound = shown * qApp->devicePixelRatio();
        QTRY_COMPARE(cell.pictureSize(), bound);
    }

    void pressingAPictureOpensItsFile_data()
    {
        QTest::addColumn<bool>("self");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("viewer"); // the desktop has a handler for files
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("told"); // a DesktopOpen::Failure, -1 for nothing
        const int nothing = -1;
        const int notReady = int(DesktopOpen::Failure::PictureNotReady);
        QTest::newRow("own picture") << true << "picture" << int(Qt::LeftButton) << true << true
                                     << nothing;
        QTest::newRow("received, full size")
            << false << "picture" << int(Qt::LeftButton) << true << true << nothing;
        // The right button is expected to open the picture just as the left one does.
        QTest::newRow("right button")
            << false << "picture" << int(Qt::RightButton) << true << true << nothing;
        QTest::newRow("no picture inside")
            << false << "text" << int(Qt::LeftButton) << true << false << notReady;
        QTest::newRow("missing file")
            << false << "none" << int(Qt::LeftButton) << true << false << notReady;
        QTest::newRow("no viewer") << true << "picture" << int(Qt::LeftButton) << false << false
                                   << int(DesktopOpen::Failure::PictureNotOpened);
    }

    // A received picture's name comes from a peer: only a real picture file
    // goes to the desktop's viewer. A picture that is not (yet) there, or
    // that no viewer takes, is told to the user.
    void pressingAPictureOpensItsFile()
    {
        QFETCH(bool, self);
        QFETCH(QString, content);
        QFETCH(int, button);
        QFETCH(bool, viewer);
        QFETCH(bool, opens);
        QFETCH(int, told);
        // The handler writes into this local list, so it must be taken away before the function
        // returns; that is done below, ahead of the comparisons, because a failing QCOMPARE
        // returns at once.
        QList<int> failures;
        DesktopOpen::SetFailureHandler(
            [&failures](DesktopOpen::Failure failure) { failures << int(failure); });
        if (!viewer)
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const QString sent = nvclass::test::TestHome() + QStringLiteral("/sent.png");
        const QString full = nvclass::test::TestHome() + QStringLiteral("/full.png");
        // The rows reuse the same two names, so files of an earlier row are removed first; the row
        // "none" depends on finding nothing there.
        QFile::remove(sent);
        QFile::remove(full);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (const QString& path : { sent, full }) {
            if (content == QLatin1String("picture")) {
                QVERIFY(picture.save(path, "PNG"));
            } else if (content == QLatin1String("text")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("#!/bin/sh\necho not a picture\n");
            }
        }
        auto* cell = new Image(QSize(70, 52), sent);
        cell->setSelfSend(self);
        cell->setNormalSizePath(full);
        CellOnScreen shown(cell, 200);
        QVERIFY(shown.exposed());
        // The middle of the 70 by 52 cell.
        shown.press(QPointF(35, 26), Qt::MouseButton(button));
        // Registered again whether or not this row removed it, so that later tests find the
        // recorder in place.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
        DesktopOpen::SetFailureHandler({});
        // An own picture opens the file that was sent, a received one its full-size file.
        const QList<QUrl> expected
            = opens ? QList<QUrl> { QUrl::fromLocalFile(self ? sent : full) } : QList<QUrl> {};
        QCOMPARE(m_opened.opened, expected);
        QCOMPARE(failures, told < 0 ? QList<int> {} : QList<int> { told });
    }

    // A received picture's full-size file is fetched when it is first
    // opened, and opened once it arrives; a fetch that fails opens nothing,
    // and a later arrival that nobody asked for opens nothing either.
    void aReceivedPictureIsFetchedWhenFirstOpened_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::newRow("the full size arrives") << true;
        QTest::newRow("the full size cannot be fetched") << false;
    }

    void aReceivedPictureIsFetchedWhenFirstOpened()
    {
        QFETCH(bool, arrives);
        const QString full = nvclass::test::TestHome() + QStringLiteral("/fetched-full.png");
        QFile::remove(full);
        auto* cell = new Image(QSize(70, 52), QStringLiteral(":/resource/chat/x1/broken.png"));
        cell->setSelfSend(false);
        cell->setNormalSizePath(full);
        int fetches = 0;
        // Only counts the requests; the test itself plays the download by writing the file and
        // reporting how the fetch ended.
        cell->setNormalSizeFetch([&fetches] { ++fetches; });
        CellOnScreen shown(cell, 200);
        QVERIFY(shown.exposed());
        shown.press(QPointF(35, 26));
        shown.press(QPointF(35, 26)); // pressed again while it comes
        QCOMPARE(fetches, 1);
        QVERIFY(m_opened.opened.isEmpty());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The file is written in the failing row as well. The late arrival below then opens
        // nothing because the request has ended, not because there is no file.
        QVERIFY(picture.save(full, "PNG"));
        if (arrives)
            cell->normalSizeArrived();
        else
            cell->normalSizeFailed();
        cell->normalSizeArrived(); // a second report opens nothing more
        const QList<QUrl> expected
            = arrives ? QList<QUrl> { QUrl::fromLocalFile(full) } : QList<QUrl> {};
        QCOMPARE(m_opened.opened, expected);
        // Once it is in the cache, a press opens it without asking again.
        shown.press(QPointF(35, 26));
        QCOMPARE(fetches, 1);
        // Only the last entry is looked at: the list now holds two URLs if the full size arrived
        // on request, and one if that fetch failed.
        QCOMPARE(m_opened.opened.last(), QUrl::fromLocalFile(full));
    }

    void theIndicatorFollowsItsTransfer()
    {
        auto* spinner
            = new Spinner(QStringLiteral(":/resource/chat/x1/loading.png"), { 24, 24 }, 112.5);
        const auto drawn = [spinner] {
            const QImage image = Render(spinner);
            // White has a lightness of 255, so a pixel below 240 means that something was painted.
            return Darkest(image).lightness() < 240;
        };
        QVERIFY(drawn());
        spinner->setTransferState(Spinner::TransferDone);
        QVERIFY(spinner->isFinished());
        QVERIFY(!drawn());
        // A failure reported after the transfer was done brings the indicator back, so the
        // finished state is not final.
        spinner->setTransferState(Spinner::TransferFailed);
        QVERIFY(!spinner->isFinished());
        QVERIFY(drawn());
        spinner->setOnScreen(true);
        QVERIFY(spinner->isTurning());
        spinner->setOnScreen(false);
        QVERIFY(!spinner->isTurning());
        // The rectangle is centred on the item's origin, so the picture can turn about its middle
        // without moving.
        QCOMPARE(spinner->boundingRect(), QRectF(-12, -12, 24, 24));
        delete spinner;
    }

    void pressingTheIndicatorHidesIt()
    {
        auto* spinner
            = new Spinner(QStringLiteral(":/resource/chat/x1/loading.png"), { 24, 24 }, 112.5);
        CellOnScreen shown(spinner, 100);
        QVERIFY(shown.exposed());
        // The origin is the middle of the indicator, as its rectangle runs from -12 to 12 both
        // ways. The scene owns the spinner, which is still alive when its state is read next.
        shown.press(QPointF(0, 0));
        QVERIFY(spinner->isFinished());
    }
};

NVCLASS_TEST_MAIN(TestChatCells)
#include "tst_chatcells.moc"
