/*
 * Draws a size label and reports a press on it, leaving the change of selection to the receiver of
 * Picked.
 */
#include "whiteboard/tools/TextSelectItem.h"

#include <QDebug>

TextSelectItem::TextSelectItem(const QString& label, int size)
    : m_dwSize(size)
    , m_strSizeDesc(label)
{
    m_face.setText(label);
    m_face.setStyleSheet(QStringLiteral("QLabel{border:0px;border-radius:5px;background:#ffffff;"
                                        "font: %1px Microsoft YaHei}")
                             .arg(size));
    m_face.setAlignment(Qt::AlignCenter);
    // The middle size is the text box's size at start.
    SetSelected(size == 18);
}

// A press on the face arrives here too, because a plain QLabel passes mouse presses on to its
// parent.
void TextSelectItem::mousePressEvent(QMouseEvent*)
{
    qDebug() << "TextSelectItem::mousePressEvent, m_strSizeDesc:" << m_strSizeDesc;
    emit Picked(m_dwSize);
}
