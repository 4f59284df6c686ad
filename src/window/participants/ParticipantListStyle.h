#pragma once

#include <QColor>
#include <QProxyStyle>

// The participant list's look, drawn by a style of the list's own instead
// of a style sheet: a sheet on the list would send every widget of every
// row through style-sheet matching when the row is made, most of the cost
// of filling the list. The list has a single line on its right edge, items
// on the list's background and the item under the pointer in a light grey;
// a selected item looks like any other. The style is the list's alone: its
// rows keep the application's.
class ParticipantListStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static const QColor kBackground;
    static const QColor kHover;
    static const QColor kBorder;

    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption* option, const QWidget* widget) const override;
};
