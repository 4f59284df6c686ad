#include "whiteboard/surface/TextEdit.h"

#include <QDebug>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace {

const char kBoxStyle[] = "#PainterTextEdit{border-style:dashed;border-width:2px;"
                         "border-color:rgb(127,127,172);font:%1px Microsoft YaHei;color:%2;"
                         "margin:0px;padding:0px;}";
// After a size pick the text shows red until the next colour pick; the
// users know the box this way.
const char kResizedStyle[] = "#PainterTextEdit{border-style:dashed;border-width:2px;"
                             "border-color:rgb(127,127,172);font:%1px Microsoft YaHei;"
                             "color:#aaaaaa;margin:0px;padding:0px;color:#ff0000;}";

} // namespace

TextEdit::TextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    QTextCursor cursor = textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    format.setLineHeight(m_dwFontSize, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    setTextCursor(cursor);
    connect(this, &TextEdit::FontSizeChange, this, &TextEdit::OnFontSizeChanged);
    connect(this, &TextEdit::ColorChange, this, &TextEdit::OnColorChange);
    connect(this, &QTextEdit::textChanged, this, &TextEdit::OnTextChanged);
}

void TextEdit::SetFontSize(int size)
{
    m_dwFontSize = size;
    emit FontSizeChange(size);
}

void TextEdit::setFontColor(const QString& color)
{
    m_strFontColor = color;
    emit ColorChange(color);
}

void TextEdit::SetGrowthLimits(int maxWidth, int maxHeight)
{
    m_dwMaxWidth = maxWidth;
    m_dwMaxHeight = maxHeight;
}

// Wider than the widest paragraph by "aa  " and 4 pixels, so the next
// letters fit before the box grows again.
void TextEdit::OnTextChanged()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int width = metrics.horizontalAdvance(block.text() + QStringLiteral("aa  ")) + 4;
        if (width > widest)
            widest = std::min(width, m_dwMaxWidth);
    }
    const int height = std::min(int(document()->size().height() + 5.0), m_dwMaxHeight);
    qDebug() << "TextEdit::OnTextChanged, block count:" << document()->blockCount()
             << ",width:" << widest << ",height:" << height;
    setFixedSize(widest, height);
}

void TextEdit::OnFontSizeChanged(int size)
{
    setStyleSheet(QString::fromLatin1(kResizedStyle).arg(size));
}

void TextEdit::OnColorChange(const QString& color)
{
    setStyleSheet(QString::fromLatin1(kBoxStyle).arg(m_dwFontSize).arg(color));
}

// The lines are taken from the box's own layout, so the text breaks exactly
// where the user saw it break.
QString TextEdit::GetAmendText() const
{
    document()->size(); // lays out what is not laid out yet
    QString result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        QStringList lines;
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
        result += (lines.isEmpty() ? text : lines.join(QLatin1Char('\n'))) + QLatin1Char('\n');
    }
    return result;
}
