/*
 * Sends synthetic key presses to a ChatTextEdit and checks the two things a press can lead to: the
 * text left in the box and the signals emitted. Each test runs once for every row of its _data
 * slot, on a fresh input, so no row depends on another. The paste test also replaces the
 * clipboard's content for every row.
 */
#include "TestEnv.h"

#include "ui/chatArea/ChatTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The chat input's keys and its picture paste.
class TestChatInput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a real file, since the paste rows expect the input to load the picture behind a link.
    QString picture(const QString& name, QSize size)
    {
        const QString path = m_dir.filePath(name);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path;
    }

private slots:
    void theKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("left");
        // enter, tab, key; the press of a modifier key is a key of its own
        QTest::addColumn<QList<int>>("emitted");
        // The signal comes even for an empty box. The next row keeps its "a": the input does not
        // clear itself on enter.
        QTest::newRow("enter in an empty box")
            << QString() << int(Qt::Key_Return) << 0 << QString() << QList<int> { 1, 0, 0 };
        QTest::newRow("keypad enter with a modifier")
            << "a" << int(Qt::Key_Enter) << int(Qt::KeypadModifier | Qt::ControlModifier) << "a"
            << QList<int> { 1, 0, 1 };
        // Shift's own press counts once and Return once more, hence 2. In the keypad row above,
        // Ctrl is the single count, as Enter is reported by enterPressed instead.
        QTest::newRow("shift+enter breaks the line")
            << "a" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "a\n"
            << QList<int> { 0, 0, 2 };
        QTest::newRow("tab") << "a" << int(Qt::Key_Tab) << 0 << "a" << QList<int> { 0, 1, 0 };
        // The 1 is the press of Ctrl; Tab itself adds to neither signal.
        QTest::newRow("tab with a modifier: nothing at all")
            << "a" << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "a" << QList<int> { 0, 0, 1 };
        QTest::newRow("up in an empty box brings back the last message")
            << QString() << int(Qt::Key_Up) << 0 << "last" << QList<int> { 0, 0, 0 };
        QTest::newRow("up in a box with text moves the cursor")
            << "a" << int(Qt::Key_Up) << 0 << "a" << QList<int> { 0, 0, 1 };
        QTest::newRow("a letter") << "a" << int(Qt::Key_B) << 0 << "ab" << QList<int> { 0, 0, 1 };
    }

    void theKeys()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, left);
        QFETCH(QList<int>, emitted);
        ChatTextEdit input;
        input.SetLastMessage(QStringLiteral("last"));
        input.setPlainText(typed);
        // Setting the text leaves the cursor at the start; without this move the letter row would
        // give "ba" instead of "ab".
        input.moveCursor(QTextCursor::End);
        QSignalSpy enter(&input, &ChatTextEdit::enterPressed);
        QSignalSpy tab(&input, &ChatTextEdit::tabPressed);
        QSignalSpy pressed(&input, &ChatTextEdit::keyPressed);
        // This overload is called without the modifiers column, which is 0 in the letter row.
        if (key == Qt::Key_B)
            QTest::keyClick(&input, 'b');
        else
            QTest::keyClick(&input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(input.toPlainText(), left);
        QCOMPARE((QList<int> { enter.count(), tab.count(), pressed.count() }), emitted);
        // The cursor must stand behind the recalled text, at position 4 for "last", so that typing
        // continues it.
        if (key == Qt::Key_Up && typed.isEmpty())
            QCOMPARE(input.textCursor().position(), left.size());
    }

    void thePaste_data()
    {
        QTest::addColumn<QString>("clipboardText");
        QTest::addColumn<bool>("clipboardImage");
        QTest::addColumn<QString>("left");
        // An invalid size, the default QSize(), means that no picture may be announced.
        QTest::addColumn<QSize>("pasted");
        const QString link = QUrl::fromLocalFile(picture("b.png", QSize(30, 20))).toString();
        // Nothing is left in the box: a link to a picture takes the typed text with it, whereas
        // the screenshot row keeps it.
        QTest::newRow("a link to a picture file") << link << false << QString() << QSize(30, 20);
        QTest::newRow("a link with blanks around it") << "  " + link + "\n"
                                                      << false << QString() << QSize(30, 20);
        // This file is never written, so the link leads to nothing that could be loaded.
        const QString text = QUrl::fromLocalFile(m_dir.filePath("notes.txt")).toString();
        QTest::newRow("a link to no picture pastes as text")
            << text << false << "typed" + text << QSize();
        // A link counts only when it is the whole text apart from surrounding blanks.
        QTest::newRow("text around a link pastes as text")
            << "see " + link << false << "typedsee " + link << QSize();
        QTest::newRow("a screenshot keeps the typed text")
            << QString() << true << "typed" << QSize(40, 10);
        QTest::newRow("markup pastes as plain text")
            << "<b>x</b>" << false << "typed<b>x</b>" << QSize();
    }

    void thePaste()
    {
        QFETCH(QString, clipboardText);
        QFETCH(bool, clipboardImage);
        QFETCH(QString, left);
        QFETCH(QSize, pasted);
        // Holds either a picture or a text, never both; the clipboard owns it once it is set.
        auto* data = new QMimeData;
        if (clipboardImage) {
            QImage image(40, 10, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            data->setImageData(image);
        } else {
            data->setText(clipboardText);
        }
        QApplication::clipboard()->setMimeData(data);
        ChatTextEdit input;
        input.setPlainText(QStringLiteral("typed"));
        input.moveCursor(QTextCursor::End);
        QSignalSpy images(&input, &ChatTextEdit::pasteImage);
        QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input.toPlainText(), left);
        // One paste gives exactly one signal or none. The size check below needs this first, as it
        // reads the first signal's pixmap, which must have the source's full size.
        QCOMPARE(images.count(), pasted.isValid() ? 1 : 0);
        if (pasted.isValid())
            QCOMPARE(images.first().at(0).value<QPixmap>().size(), pasted);
    }
};

NVCLASS_TEST_MAIN(TestChatInput)
#include "tst_chatinput.moc"
