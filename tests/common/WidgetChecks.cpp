#include "WidgetChecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>

namespace nvclass::test {

namespace {

bool Shown(const QWidget& widget)
{
    return widget.isVisible() && !widget.visibleRegion().isEmpty();
}

QString Name(const QWidget& widget)
{
    const QString name = widget.objectName();
    return QString::fromLatin1(widget.metaObject()->className())
        + (name.isEmpty() ? QString() : QLatin1Char('#') + name);
}

// Draws `text` as the widget's style does (QPainter::drawText in the text's
// room with the widget's alignment), but without the clip to the room, and
// returns where its ink falls; the faint edge of the antialiasing does not
// count. Font metrics only estimate this: Chinese glyphs fill their em,
// and a pixel decides whether a stroke shows.
QRect InkOf(const QWidget& widget, const QString& text, const QRect& room, int flags)
{
    const int pad = QFontMetrics(widget.font()).height() * 2;
    QImage image(
        widget.width() + 2 * pad, widget.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(widget.font());
    painter.setPen(Qt::black);
    painter.drawText(room.translated(pad, pad), flags | Qt::TextDontClip, text);
    painter.end();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) >= 128)
                ink |= QRect(x - pad, y - pad, 1, 1);
        }
    }
    return ink;
}

void CheckFits(
    const QWidget& widget, const QString& text, const QRect& room, int flags, QStringList& found)
{
    // The classroom's Chinese font sits its glyphs a little below the
    // middle of their line, and most of its texts are set in boxes of the
    // font's size: the edge row or two of a stroke may fall outside, which
    // the eye does not take for a cut text. Across, every column counts.
    constexpr int kEdgeRows = 2;
    const QRect ink = InkOf(widget, text, room, flags);
    if (ink.isEmpty() || room.adjusted(0, -kEdgeRows, 0, kEdgeRows).contains(ink))
        return;
    found << QStringLiteral(
        "%1 \"%2\": its glyphs cover (%3, %4) %5 x %6, it shows (%7, %8) %9 x %10")
                 .arg(Name(widget), text)
                 .arg(ink.x())
                 .arg(ink.y())
                 .arg(ink.width())
                 .arg(ink.height())
                 .arg(room.x())
                 .arg(room.y())
                 .arg(room.width())
                 .arg(room.height());
}

// Rich text (a picture, markup) and wrapped text lay themselves out.
void CheckLabel(const QLabel& label, QStringList& found)
{
    const QString text = label.text();
    if (text.isEmpty() || label.wordWrap() || label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    const int margin = label.margin();
    QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label.indent() > 0)
        room.setLeft(room.left() + label.indent());
    CheckFits(label, text, room, int(label.alignment()), found);
}

void CheckButton(const QAbstractButton& button, QStringList& found)
{
    const QString text = button.text();
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    QRect room = button.style()->subElementRect(contents, &option, &button);
    if (!button.icon().isNull() && contents == QStyle::SE_PushButtonContents)
        room.setWidth(room.width() - button.iconSize().width() - 4);
    const int flags = contents == QStyle::SE_PushButtonContents
        ? int(Qt::AlignCenter)
        : int(Qt::AlignLeft | Qt::AlignVCenter);
    CheckFits(button, text, room, flags | Qt::TextShowMnemonic, found);
}

void CheckTabs(const QTabBar& bar, QStringList& found)
{
    for (int i = 0; i < bar.count(); ++i)
        CheckFits(bar, bar.tabText(i), bar.tabRect(i), Qt::AlignCenter, found);
}

} // namespace

QStringList ClippedTexts(const QWidget& root)
{
    QStringList found;
    QList<const QWidget*> widgets { &root };
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (!Shown(*widget))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            CheckLabel(*label, found);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            CheckButton(*button, found);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            CheckTabs(*tabs, found);
    }
    return found;
}

QStringList ChildrenOutside(const QWidget& parent)
{
    QStringList found;
    for (const QWidget* child :
        parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow() && !parent.rect().contains(child->geometry()))
            found << QStringLiteral("%1 at (%2, %3) %4 x %5 in %6 x %7")
                         .arg(Name(*child))
                         .arg(child->x())
                         .arg(child->y())
                         .arg(child->width())
                         .arg(child->height())
                         .arg(parent.width())
                         .arg(parent.height());
    }
    return found;
}

QStringList OverlappingChildren(const QWidget& parent)
{
    QList<const QWidget*> shown;
    for (const QWidget* child :
        parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow() && !child->size().isEmpty())
            shown << child;
    }
    QStringList found;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                found << Name(*shown[i]) + QStringLiteral(" overlaps ") + Name(*shown[j]);
        }
    }
    return found;
}

} // namespace nvclass::test
