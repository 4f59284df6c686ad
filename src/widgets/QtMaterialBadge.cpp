/*
 * Draws a text or an icon in a small box centred on the widget, which the overlay base class keeps
 * at its parent's size. The setters store state and mostly ask for a repaint; paintEvent then
 * shifts the painter by the relative position and draws the icon if there is one, else the text.
 * Colours pass through resolved(), which picks between the theme's and the badge's own.
 */
#include "widgets/QtMaterialBadge.h"

#include "widgets/QtMaterialStyle.h"

#include <QDebug>
#include <QPainter>

namespace {

constexpr int kDefaultSide = 14;

// A negative size makes no sense for the box: it falls back to the default.
int CheckedHint(int value, const char* name)
{
    if (value >= 0)
        return value;
    qWarning() << "[ERROR]QtMaterialBadge refused a negative" << name << value;
    // 0 is the value that effectiveWidth() and effectiveHeight() replace with the default side.
    return 0;
}

} // namespace

QtMaterialBadge::QtMaterialBadge(QWidget* parent)
    : QtMaterialOverlayWidget(parent)
{
    init();
}

QtMaterialBadge::QtMaterialBadge(const QIcon& icon, QWidget* parent)
    : QtMaterialOverlayWidget(parent)
{
    init();
    // Must follow init(), whose setText() call clears the icon.
    setIcon(icon);
}

QtMaterialBadge::QtMaterialBadge(const QString& text, QWidget* parent)
    : QtMaterialOverlayWidget(parent)
{
    init();
    // Replaces the "+1" that init() puts in, so the order matters here too.
    setText(text);
}

void QtMaterialBadge::init()
{
    // Presses reach the parent, whose filter turns them into our click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont badgeFont(font());
    badgeFont.setPointSizeF(10);
    badgeFont.setStyleName(QStringLiteral("Bold"));
    setFont(badgeFont);
    setText(QStringLiteral("+1"));
}

void QtMaterialBadge::setText(const QString& text)
{
    m_text = text;
    // paintEvent prefers an icon to the text, so the new text would stay hidden if the old icon
    // were kept.
    m_icon = QIcon();
    update();
}

void QtMaterialBadge::setIcon(const QIcon& icon)
{
    // The text is kept underneath: setting a null icon later brings it back.
    m_icon = icon;
    update();
}

void QtMaterialBadge::setTextColor(const QColor& color)
{
    m_textColor = color;
    m_themeColorsUsed = false;
    update();
}

QColor QtMaterialBadge::textColor() const
{
    return resolved(m_textColor, "canvas");
}

void QtMaterialBadge::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    m_themeColorsUsed = false;
    update();
}

QColor QtMaterialBadge::backgroundColor() const
{
    return resolved(m_backgroundColor, "accent1");
}

void QtMaterialBadge::setThemeColorsUsed(bool value)
{
    if (m_themeColorsUsed == value)
        return;
    m_themeColorsUsed = value;
    update();
}

QColor QtMaterialBadge::resolved(const QColor& own, const char* themeKey) const
{
    // A colour that was never set is invalid and still comes from the theme. After setTextColor()
    // alone, textColor() returns the given colour while backgroundColor() still returns the
    // theme's "accent1".
    if (m_themeColorsUsed || !own.isValid())
        return QtMaterialStyle::instance().themeColor(QLatin1String(themeKey));
    return own;
}

void QtMaterialBadge::setRelativePosition(const QPointF& pos)
{
    setRelativePosition(pos.x(), pos.y());
}

void QtMaterialBadge::setRelativePosition(qreal x, qreal y)
{
    m_x = x;
    m_y = y;
    update();
}

void QtMaterialBadge::setRelativeX(qreal x)
{
    m_x = x;
    update();
}

void QtMaterialBadge::setRelativeY(qreal y)
{
    m_y = y;
    update();
}

void QtMaterialBadge::setWidthHint(int width)
{
    m_widthHint = CheckedHint(width, "width hint");
}

void QtMaterialBadge::setHeightHint(int height)
{
    m_heightHint = CheckedHint(height, "height hint");
}

int QtMaterialBadge::effectiveWidth() const
{
    return m_widthHint ? m_widthHint : kDefaultSide;
}

int QtMaterialBadge::effectiveHeight() const
{
    return m_heightHint ? m_heightHint : kDefaultSide;
}

// Square, from the width hint alone: the badge covers its parent whatever
// a layout would give it.
QSize QtMaterialBadge::sizeHint() const
{
    return QSize(effectiveWidth(), effectiveWidth());
}

void QtMaterialBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Moving the origin shifts text and icon alike, so the box below can be worked out from the
    // widget's centre alone.
    painter.translate(m_x, m_y);

    // The box has no disc of its own: the background colour is kept and
    // reported, never painted.
    const qreal w = effectiveWidth();
    const qreal h = effectiveHeight();
    // On a 100 by 40 widget the default box is 14 by 14 at (43, 13); a relative position of (10,
    // -5) makes it appear at (53, 8).
    const QRectF box((width() - w) * 0.5, (height() - h) * 0.5, w, h);
    if (!m_icon.isNull()) {
        paintIcon(painter, box);
        return;
    }
    painter.setPen(textColor());
    painter.setBrush(Qt::NoBrush);
    painter.drawText(box.translated(0, -0.5), Qt::AlignCenter, m_text);
}

void QtMaterialBadge::paintIcon(QPainter& painter, const QRectF& box)
{
    const QSize size(effectiveWidth(), effectiveHeight());
    const QPixmap pixmap = m_icon.pixmap(size, QIcon::Normal, QIcon::Off);
    QRectF target(0, 0, size.width(), size.height());
    // QIcon may return a pixmap smaller than the size asked for; drawing it into this rectangle
    // stretches it to the full box.
    target.moveCenter(box.center());
    painter.drawPixmap(target.toRect(), pixmap);
}
