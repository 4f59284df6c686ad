/*
 * Sorts the editor's key presses: some become signals or a recall of the last message, the rest
 * reach QTextEdit. A paste key tries the clipboard's text as a picture file, then its image data,
 * and falls back to QTextEdit's own paste. Both kinds of picture leave through one signal, as a
 * pixmap.
 */
#include "ui/chatArea/ChatTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

ChatTextEdit::ChatTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setAcceptDrops(false);
}

void ChatTextEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        // Returning before the base class keeps a line break out of the text.
        emit enterPressed();
        return;
    }
    if (key == Qt::Key_Up && toPlainText().isEmpty()) {
        RecallLastMessage();
        return;
    }
    if (key == Qt::Key_Tab) {
        if (event->modifiers() == Qt::NoModifier)
            emit tabPressed();
        // An ignored key goes on to the parent widget, and no tab character is typed.
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Paste) && PasteImage())
        return;
    emit keyPressed();
    QTextEdit::keyPressEvent(event);
}

void ChatTextEdit::RecallLastMessage()
{
    setPlainText(m_lastMessage);
    setFocus(Qt::OtherFocusReason);
    // textCursor() returns a copy, so the move shows only once it is set back.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

// A copied picture file arrives as its link, a screenshot as an image.
bool ChatTextEdit::PasteImage()
{
    const QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return false;
    // The link goes first: a clipboard holding both gives the file's picture.
    if (PasteLinkedImage(clipboard->text()))
        return true;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QPixmap pixmap = qvariant_cast<QPixmap>(data->imageData());
    if (pixmap.isNull())
        return false;
    emit pasteImage(pixmap);
    return true;
}

// Only a text that is one local file link, and names a picture, is taken;
// anything else is pasted as the text it is.
bool ChatTextEdit::PasteLinkedImage(const QString& text)
{
    const QUrl url(text.trimmed());
    // A bare path such as /tmp/a.png has no file scheme and stays text.
    if (!url.isLocalFile())
        return false;
    // A file that doesn't decode as a picture gives a null image.
    const QImage image(url.toLocalFile());
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    clear();
    emit pasteImage(QPixmap::fromImage(image));
    return true;
}
