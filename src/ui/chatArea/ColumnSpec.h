#pragma once

#include <QtGlobal>

// How one column of a chat row is sized and where its cell sits in it.
enum class ColumnPolicy
{
    Fixed = 0, // the size is a width in pixels
    Stretch = 1, // the size is a weight of the width left by the fixed columns
};

enum class CellAlign
{
    Left = 0,
    Center = 1, // centred on the chat pane, 10 pixels to the left
    Right = 2, // against the column's right edge
    OwnSide = 3, // against the chat pane's right edge, 27 pixels before it
};

struct ColumnSpec
{
    qreal size = 1.0;
    ColumnPolicy policy = ColumnPolicy::Stretch;
    CellAlign align = CellAlign::Left;
};
