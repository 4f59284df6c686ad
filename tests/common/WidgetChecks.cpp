#include "WidgetChecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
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

// The size `text` needs in `widget`'s font, one line per line break: across
// the lines' advance, down the font's em for the last line (a Chinese
// glyph fills its em; the line's full height leaves room for the accents
// and descenders of other scripts).
QSize TextSize(const QWidget& widget, const QString& text)
{
    const QFontMetrics metrics(widget.font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int em = QFontInfo(widget.font()).pixelSize();
    return { width, (lines.size() - 1) * metrics.lineSpacing() + em };
}

QString Finding(const QWidget& widget, const QString& text, QSize needs, QSize has)
{
    return QStringLiteral("%1 \"%2\" needs %3 x %4, has %5 x %6")
        .arg(Name(widget), text)
        .arg(needs.width())
        .arg(needs.height())
        .arg(has.width())
        .arg(has.height());
}

void CheckFits(const QWidget& widget, const QString& text, const QRect& room, QStringList& found)
{
    const QSize needs = TextSize(widget, text);
    if (needs.width() > room.width() || needs.height() > room.height())
        found << Finding(widget, text, needs, room.size());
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
    CheckFits(label, text, room, found);
}

void CheckButton(const QAbstractButton& button, QStringList& found)
{
    QString text = button.text();
    text.remove(QLatin1Char('&'));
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
    CheckFits(button, text, room, found);
}

void CheckTabs(const QTabBar& bar, QStringList& found)
{
    for (int i = 0; i < bar.count(); ++i) {
        const QString text = bar.tabText(i);
        const QSize needs = TextSize(bar, text);
        const QSize has = bar.tabRect(i).size();
        if (needs.width() > has.width() || needs.height() > has.height())
            found << Finding(bar, text, needs, has);
    }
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
