#include "whiteboard/Text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// A fifth of the page's height: larger than any size the picker offers.
constexpr int kMaxFontSize = 120;

} // namespace

int Text::GetType() const
{
    return ShapeText;
}

void Text::SetText(const QString& text)
{
    m_strText = text;
}

QString Text::GetText() const
{
    return m_strText;
}

QStringList Text::Lines() const
{
    return m_strText.split(QLatin1Char('\n'));
}

int Text::PaintedFontSize() const
{
    return std::clamp(GetFontSize(), 1, kMaxFontSize);
}

QFont Text::HitFont(int boardHeight) const
{
    QFont font(QStringLiteral("Microsoft YaHei"), PaintedFontSize(), 50, false);
    font.setPixelSize(std::max(1, boardHeight * PaintedFontSize() / 600));
    return font;
}

// The font size counts in board heights (600 to a page); without a page
// picture board units are pixels. A line feed at the end opens no line.
void Text::Draw(QPainter* painter, const BoardCanvas& canvas) const
{
    PreparePainter(painter, 5.0 * canvas.scale, Qt::RoundCap, Qt::MiterJoin);
    QFont font;
    const double height = canvas.pixels.isEmpty() ? 600.0 : canvas.pixels.height();
    font.setPixelSize(std::max(1, int(PaintedFontSize() * (height * canvas.scale) / 600.0)));
    painter->setFont(font);
    for (const auto& [baseline, line] : LaidOut(painter->fontMetrics(), canvas))
        painter->drawText(baseline, line);
}

QVector<std::pair<QPoint, QString>> Text::LaidOut(
    const QFontMetrics& metrics, const BoardCanvas& canvas) const
{
    QVector<std::pair<QPoint, QString>> laid;
    const QPoint origin = MapToBoard(GetStartPoint(), canvas.pixels);
    const QStringList lines = Lines();
    int baseline = origin.y() + metrics.ascent();
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        laid.append({ QPoint(origin.x(), baseline), lines[i] });
        baseline += metrics.descent() + metrics.ascent();
    }
    return laid;
}

// Glyphs may reach past their advance and the font's ascent (overhangs,
// marks, a fallback font for what the font lacks): the margin takes them in.
QRectF Text::PaintedRect(const QPainter& painter, const BoardCanvas& canvas) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int margin = metrics.height() / 2 + 2;
    QRectF united;
    for (const auto& [baseline, line] : LaidOut(metrics, canvas))
        united |= QRectF(metrics.boundingRect(line).translated(baseline));
    return united.isNull() ? united : united.adjusted(-margin, -margin, margin, margin);
}
