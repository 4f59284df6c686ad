/*
 * Joins fixed style sheet pieces into one text, with an optional padding in the middle.
 */
#include "widgets/ThinScrollBar.h"

QString ThinScrollBarStyle(bool padded)
{
    // This piece leaves its rule open so that the padding still falls inside it; the closing brace
    // starts the last piece. Moving that brace would put the padding outside any rule. The arrows
    // vanish through their zero width.
    return QStringLiteral(
               "QScrollBar:vertical{width:5px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;")
        + (padded ? QStringLiteral("padding-top:9px;padding-bottom:9px;") : QString())
        + QStringLiteral(
            "}QScrollBar::handle:vertical{width:5px;background:rgba(0,0,0,25%); border-radius:2px;"
            "min-height:20;}"
            "QScrollBar::handle:vertical:hover{width:5px;background:rgba(0,0,0,25%);"
            "border-radius:2px;min-height:20;}"
            "QScrollBar::add-line:vertical{height:9px;width:0px;subcontrol-position:bottom;}"
            "QScrollBar::sub-line:vertical{height:9px;width:0px;subcontrol-position:top;}"
            "QScrollBar::add-line:vertical:hover{height:9px;width:0px;subcontrol-position:bottom;}"
            "QScrollBar::sub-line:vertical:hover{height:9px;width:0px;subcontrol-position:top;}"
            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{"
            "background:rgba(0,0,0,0%);border-radius:4px;}");
}
