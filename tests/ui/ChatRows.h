#pragma once

#include "ui/chatArea/ChatLine.h"
#include "ui/chatArea/ChatLineContent.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/Spinner.h"

#include <QPainter>

#include <memory>

// Chat rows for the log's tests, built as the chat pane's factories build
// them: one text cell a row, or a picture with its loading indicator.
namespace chatrows {

inline QString Markup(const QString& text)
{
    return QStringLiteral("<p class=%1>%2</p>").arg(QStringLiteral("msg"), text.toHtmlEscaped());
}

inline ChatLinePtr TextRow(
    const QString& text, int kind = ChatLineContent::KindBody, bool own = false)
{
    auto line = std::make_shared<ChatLine>();
    line->appendCell(new ChatText(text, QFont(), kind, own), ColumnSpec {});
    return line;
}

// The indicator before the picture on the own side, after it otherwise.
inline ChatLinePtr PictureRow(
    const QString& path, bool own, const QString& imageId = QString(), QSize size = { 70, 52 })
{
    auto line = std::make_shared<ChatLine>();
    auto* spinner
        = new Spinner(QStringLiteral(":/resource/chat/x1/loading.png"), { 24, 24 }, 112.5);
    const ColumnSpec spinnerColumn { 24.0, ColumnPolicy::Fixed, CellAlign::Right };
    auto* image = new Image(size, path);
    image->setImageId(imageId);
    spinner->setImageId(imageId);
    const ColumnSpec imageColumn { qreal(size.width()), ColumnPolicy::Fixed,
        own ? CellAlign::OwnSide : CellAlign::Left };
    if (own)
        line->appendCell(spinner, spinnerColumn);
    line->appendCell(image, imageColumn);
    if (!own)
        line->appendCell(spinner, spinnerColumn);
    return line;
}

// A cell of a fixed height that counts the widths it is given, with as much
// text as asked for.
class BlockCell : public ChatLineContent
{
public:
    explicit BlockCell(qreal height, int characters = 0)
        : m_dHeight(height)
        , m_strText(characters, QLatin1Char('a'))
    { }
    void applyWidth(qreal width) override
    {
        ++layouts;
        m_dWidth = width;
    }
    QString plainText() const override { return m_strText; }
    QRectF boundingRect() const override { return QRectF(0, 0, m_dWidth, m_dHeight); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override { }

    int layouts = 0;

private:
    qreal m_dHeight;
    qreal m_dWidth = 0;
    QString m_strText;
};

inline ChatLinePtr BlockRow(qreal height, int characters = 0)
{
    auto line = std::make_shared<ChatLine>();
    line->appendCell(new BlockCell(height, characters), ColumnSpec {});
    return line;
}

inline BlockCell* BlockOf(const ChatLinePtr& line)
{
    return static_cast<BlockCell*>(line->cellAt(0));
}

// What a log shows, row by row: texts (without the time lines) and
// pictures by their file name.
inline QStringList Shown(ChatLog& log)
{
    QStringList shown;
    for (int i = 0; i < log.lineCount(); ++i) {
        const ChatLinePtr line = log.lineAt(i);
        for (int column = 0; column < line->columnCount(); ++column) {
            ChatLineContent* cell = line->cellAt(column);
            if (auto* image = dynamic_cast<Image*>(cell))
                shown << QStringLiteral("image:") + image->slidePath().section('/', -1);
            else if (qobject_cast<ChatText*>(cell) && cell->type() != 1)
                shown << cell->plainText();
        }
    }
    return shown;
}

} // namespace chatrows
