#pragma once

#include "whiteboard/Shape.h"

#include <QPoint>
#include <QRectF>
#include <QStringList>
#include <QVector>

#include <utility>

class QFont;
class QFontMetrics;

// Lines of text anchored at the start point; line feeds mark where the text
// box broke the lines.
class Text : public Shape
{
public:
    int GetType() const override;
    void Draw(QPainter* painter, const BoardCanvas& canvas) const override;
    void SetText(const QString& text) override;
    QString GetText() const override;

    // The lines as drawn: split at the line feeds, empty ones kept.
    QStringList Lines() const;
    // The font size as painted: a peer's size is held within what a board
    // can show.
    int PaintedFontSize() const;
    // The font the pointer's hit boxes are measured with, for a board that
    // many pixels high.
    QFont HitFont(int boardHeight) const;
    // Where the text's pixels lie, in the board's pixels, once Draw set up
    // `painter` for it.
    QRectF PaintedRect(const QPainter& painter, const BoardCanvas& canvas) const;

private:
    // Each line as drawn, with the start of its baseline.
    QVector<std::pair<QPoint, QString>> LaidOut(
        const QFontMetrics& metrics, const BoardCanvas& canvas) const;

    QString m_strText;
};
