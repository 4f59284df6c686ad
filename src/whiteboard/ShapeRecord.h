#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QVector>

class Shape;

// One whiteboard shape as it travels: read from a new-shape message or a
// history entry on the data layer's thread, applied to the stacks on the GUI
// thread, or taken from the stacks there as the snapshot an outgoing
// new-shape message is written from.
struct ShapeRecord
{
    enum class Kind
    {
        None, // a "type" this client does not draw
        Rectangle,
        Line,
        Pencil,
        Text,
    };

    // Points of one free-hand stroke. A pen sampled at up to 333 points a
    // second gives this many in a minute of drawing without a pause: no
    // hand draws a longer stroke, and a longer one from a peer is dropped.
    static constexpr int kMaxStrokePoints = 20000;

    Kind kind = Kind::None;
    QString whiteboardId;
    QString shapeId;
    QString color;
    QString textColor;
    int thickness = 0;
    int fontSize = 18;
    // Rectangle: the two corners (the end already start + size); line: its
    // ends; text: its anchor in both.
    QPoint start;
    QPoint end;
    QString text;
    // A pencil's points in the order they were received, or drawn when the
    // record is a local snapshot.
    QVector<QPoint> points;
    // Whether the message carried a "points" array at all.
    bool hasPoints = false;

    static ShapeRecord FromJson(const QJsonObject& data);
    // The record of a shape drawn here, for the message that announces it.
    // The colour travels as the name the palette gave it ("#EC2629"), never
    // as QColor::name(), which writes lower case; for a text it is the text
    // colour. A pencil's points are the caller's to add.
    static ShapeRecord FromShape(const Shape& shape, const QString& colorName);
    // The shape keys of an outgoing new-shape message; the sender adds
    // "operatorId" and "roomId".
    QJsonObject ToJson() const;

    static Kind KindFromName(const QString& name);
    static QString KindName(Kind kind);
};

Q_DECLARE_METATYPE(ShapeRecord)
