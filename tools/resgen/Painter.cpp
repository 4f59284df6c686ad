/*
 * Renders one manifest entry into an image: Draw() makes a transparent canvas, picks the routine
 * by the entry's kind and reports unknown kinds or missing arguments with the manifest line.
 * Simple kinds are painted in place, while icons and larger artwork have their own methods. These
 * open painters of their own, and as an image takes one active painter at a time, each painter is
 * ended or leaves its scope before the next begins.
 */
#include "Painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

const char kCjkFamily[] = "Noto Sans CJK SC";
const char kEmojiFamily[] = "Noto Color Emoji";

// "key=value" arguments after the positional ones.
QString option(const QStringList& args, const QString& key, const QString& fallback = QString())
{
    // The first match wins. "px=" with nothing after it gives an empty string, not the fallback,
    // which is for an absent key.
    const QString prefix = key + QLatin1Char('=');
    for (const QString& arg : args) {
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size());
    }
    return fallback;
}

QPainterPath shapePath(const QRectF& rect, const QString& shape, double radius)
{
    QPainterPath path;
    // Any name but "circle" gives a rounded rectangle, which a radius of 0 turns into a plain one.
    // In a rectangle that is not square the circle becomes an ellipse.
    if (shape == QLatin1String("circle"))
        path.addEllipse(rect);
    else
        path.addRoundedRect(rect, radius, radius);
    return path;
}

void fillBackground(QPainter& painter, const QRectF& rect, const QStringList& args)
{
    const QString bg = option(args, QStringLiteral("bg"));
    // Without a bg option the picture keeps its transparent ground.
    if (bg.isEmpty())
        return;
    const QString shape = option(args, QStringLiteral("shape"), QStringLiteral("rect"));
    double radius = option(args, QStringLiteral("radius"), QStringLiteral("0")).toDouble();
    // A round shape without a radius of its own gets a fifth of the height: 8 pixels on a picture
    // 40 high.
    if (shape == QLatin1String("round") && radius == 0)
        radius = rect.height() / 5;
    painter.fillPath(shapePath(rect, shape, radius), QColor(bg));
}

void drawCentredText(QPainter& painter, const QRectF& rect, const QString& text,
    const QColor& colour, int pixelSize, const QString& family = QString::fromLatin1(kCjkFamily))
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

Painter::Painter(const MaterialIcons& icons)
    : m_icons(icons)
{ }

// Replaces `image` before looking at the kind, so after a failure it holds a new canvas and not
// its former content. The caller should go by the return value.
bool Painter::Draw(const ManifestEntry& entry, QImage* image, QString* error) const
{
    *image = QImage(entry.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and several kinds leave part of the canvas unpainted.
    image->fill(Qt::transparent);
    const QStringList& args = entry.args;
    QPainter painter(image);
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF rect(QPointF(0, 0), QSizeF(entry.size));

    if (entry.kind == QLatin1String("icon")) {
        // Ended by hand because DrawIcon() opens its own painter on the same image.
        painter.end();
        return DrawIcon(entry, image, error);
    }
    if (entry.kind == QLatin1String("art")) {
        painter.end();
        return DrawArt(entry, image, error);
    }
    // With too few arguments the test fails, no later kind matches, and the entry ends at the
    // common error below.
    if (entry.kind == QLatin1String("fill") && args.size() >= 1) {
        const double radius
            = option(args, QStringLiteral("radius"), QStringLiteral("0")).toDouble();
        painter.fillPath(shapePath(rect, QStringLiteral("rect"), radius), QColor(args[0]));
        return true;
    }
    if (entry.kind == QLatin1String("gradient") && args.size() >= 2) {
        // Runs from top to bottom: the first colour is at the upper edge, the second at the lower.
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, QColor(args[0]));
        gradient.setColorAt(1, QColor(args[1]));
        const double radius
            = option(args, QStringLiteral("radius"), QStringLiteral("0")).toDouble();
        painter.fillPath(shapePath(rect, QStringLiteral("rect"), radius), gradient);
        return true;
    }
    if (entry.kind == QLatin1String("text") && args.size() >= 2) {
        fillBackground(painter, rect, args);
        // Without px the text takes half the height, so a picture 48 high gets 24 pixel text.
        const int px
            = option(args, QStringLiteral("px"), QString::number(int(rect.height() * 0.5))).toInt();
        drawCentredText(painter, rect, args[0], QColor(args[1]), px);
        return true;
    }
    if (entry.kind == QLatin1String("emoji") && args.size() >= 1) {
        // The black pen has no effect on glyphs that bring their own colours, as those of a colour
        // emoji font do.
        drawCentredText(painter, rect, args[0], Qt::black, int(rect.height() * 0.8),
            QString::fromLatin1(kEmojiFamily));
        return true;
    }
    *error = QStringLiteral("line %1: unknown kind or missing arguments: %2")
                 .arg(entry.line)
                 .arg(entry.kind);
    return false;
}

bool Painter::DrawIcon(const ManifestEntry& entry, QImage* image, QString* error) const
{
    if (entry.args.size() < 2) {
        *error = QStringLiteral("line %1: icon needs <name> <colour>").arg(entry.line);
        return false;
    }
    const QString glyph = m_icons.Glyph(entry.args[0]);
    // An unknown name is an error here, so a misspelt icon does not end up as a blank picture.
    if (glyph.isEmpty()) {
        *error = QStringLiteral("line %1: unknown icon %2").arg(entry.line).arg(entry.args[0]);
        return false;
    }
    {
        // The scope ends this painter before DrawGlyph() opens another. The background goes first,
        // so the glyph lies on top.
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        fillBackground(painter, QRectF(image->rect()), entry.args);
    }
    // The part of the shorter side that the glyph takes: 0.8 by default, so 24 pixels on a 40x30
    // picture.
    const double fill
        = option(entry.args, QStringLiteral("fill"), QStringLiteral("0.8")).toDouble();
    DrawGlyph(image, glyph, QColor(entry.args[1]), fill);
    return true;
}

void Painter::DrawGlyph(
    QImage* image, const QString& glyph, const QColor& colour, double fill) const
{
    QPainter painter(image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QFont font(m_icons.Family());
    // Qt refuses a pixel size of 0 or less, so very small pictures or fills are raised to 1.
    font.setPixelSize(std::max(1, int(std::min(image->width(), image->height()) * fill)));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(image->rect()), Qt::AlignCenter, glyph);
}

bool Painter::DrawArt(const ManifestEntry& entry, QImage* image, QString* error) const
{
    // value() gives an empty string when there is no argument, which then ends as unknown art
    // instead of reading past the list.
    const QString name = entry.args.value(0);
    if (name == QLatin1String("login-background"))
        DrawLoginBackground(image);
    else if (name == QLatin1String("update-background"))
        DrawUpdateBackground(image);
    else if (name == QLatin1String("app-icon"))
        DrawAppIcon(image);
    else if (name == QLatin1String("guide-page"))
        return DrawGuidePage(entry, image, error);
    else {
        *error = QStringLiteral("line %1: unknown art %2").arg(entry.line).arg(name);
        return false;
    }
    return true;
}

void Painter::DrawLoginBackground(QImage* image) const
{
    // Positions are fractions of the picture's width and height, so the artwork keeps its layout
    // at each scale.
    const QRectF rect(image->rect());
    {
        QPainter painter(image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, QColor(0xff, 0x8a, 0x7a));
        gradient.setColorAt(1, QColor(0xf7, 0x49, 0x45));
        painter.fillRect(rect, gradient);
        // A few soft circles give the panel some depth.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.drawEllipse(QPointF(rect.width() * 0.9, rect.height() * 0.12), rect.width() * 0.45,
            rect.width() * 0.45);
        painter.drawEllipse(QPointF(rect.width() * 0.05, rect.height() * 0.95), rect.width() * 0.55,
            rect.width() * 0.55);
        // Text sizes are set for a panel 255 wide and grow with it: at 510 the unit is 2 and the
        // title takes 60 pixels.
        const double unit = rect.width() / 255.0;
        drawCentredText(painter, QRectF(0, rect.height() * 0.58, rect.width(), 40 * unit),
            QStringLiteral("纳维课堂"), Qt::white, int(30 * unit));
        drawCentredText(painter,
            QRectF(0, rect.height() * 0.58 + 44 * unit, rect.width(), 24 * unit),
            QStringLiteral("随时随地 在线上课"), QColor(255, 255, 255, 220), int(14 * unit));
    }
    // DrawGlyph() centres in the whole image it is given, so the icon is drawn on a transparent
    // square of its own and then placed in the upper half.
    QImage glyph(
        int(rect.width() * 0.5), int(rect.width() * 0.5), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    DrawGlyph(&glyph, m_icons.Glyph(QStringLiteral("school")), Qt::white, 0.9);
    QPainter painter(image);
    painter.drawImage(QPointF((rect.width() - glyph.width()) / 2, rect.height() * 0.22), glyph);
}

void Painter::DrawUpdateBackground(QImage* image) const
{
    const QRectF rect(image->rect());
    // The coloured area takes roughly the upper 73 percent; the white fill shows below it.
    const double band = rect.height() * 0.73;
    {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect, Qt::white);
        QLinearGradient gradient(rect.topLeft(), QPointF(rect.right(), band));
        gradient.setColorAt(0, QColor(0xff, 0x8a, 0x7a));
        gradient.setColorAt(1, QColor(0xf7, 0x49, 0x45));
        QPainterPath top;
        top.moveTo(0, 0);
        top.lineTo(rect.width(), 0);
        top.lineTo(rect.width(), band - 30);
        // The lower edge bulges downwards. A quadratic curve reaches half way to its control
        // point, so the middle lies at band - 5: with a height of 300, band is 219, the sides end
        // at 189 and the middle at 214.
        top.quadTo(rect.width() / 2, band + 20, 0, band - 30);
        top.closeSubpath();
        painter.fillPath(top, gradient);
    }
    QImage glyph(int(band * 0.7), int(band * 0.7), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    // An alpha of 90 out of 255 lets the gradient show through, which makes the glyph a faint
    // decoration.
    DrawGlyph(
        &glyph, m_icons.Glyph(QStringLiteral("rocket_launch")), QColor(255, 255, 255, 90), 0.95);
    QPainter painter(image);
    // The margin of 24 from the top and right edges is in pixels and does not grow with the
    // picture.
    painter.drawImage(QPointF(rect.width() - glyph.width() - 24, 24), glyph);
}

void Painter::DrawAppIcon(QImage* image) const
{
    const QRectF rect(image->rect());
    {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, QColor(0xff, 0x8a, 0x7a));
        gradient.setColorAt(1, QColor(0xf7, 0x49, 0x45));
        painter.fillPath(
            shapePath(rect.adjusted(2, 2, -2, -2), QStringLiteral("round"), rect.width() * 0.22),
            gradient);
    }
    // Drawn after the scope above has ended its painter; the glyph takes about two thirds of the
    // side.
    DrawGlyph(image, m_icons.Glyph(QStringLiteral("school")), Qt::white, 0.66);
}

// A guide page's card: the part's name over a line or three about it. The
// classroom itself shows around the card, lit where the page points.
bool Painter::DrawGuidePage(const ManifestEntry& entry, QImage* image, QString* error) const
{
    // The first argument is the art's name itself, so title and text are the second and third, and
    // three are needed.
    if (entry.args.size() < 3) {
        *error = QStringLiteral("line %1: guide-page needs <title> <text>").arg(entry.line);
        return false;
    }
    // Filled before the painter opens; this card is opaque, unlike the icon kinds.
    image->fill(Qt::white);
    QPainter painter(image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF card(QPointF(0, 0), QSizeF(image->size()));
    // The title takes the band from y 10 to 44 and the text starts at 48, so the two do not
    // overlap. These offsets and the font sizes are fixed pixels, whatever the size of the card.
    drawCentredText(painter, QRectF(12, 10, card.width() - 24, 34), entry.args[1],
        QColor(0xf7, 0x49, 0x45), 20);
    QFont font(QString::fromLatin1(kCjkFamily));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    // Wraps between words within margins of 14 pixels at the sides and 6 at the bottom.
    painter.drawText(card.adjusted(14, 48, -14, -6), Qt::AlignLeft | Qt::TextWordWrap,
        entry.args[2]);
    return true;
}
