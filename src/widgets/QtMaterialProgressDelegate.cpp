/*
 * Each write of the offset schedules a repaint, so animating the property is enough to move the
 * segment.
 */
#include "widgets/QtMaterialProgressDelegate.h"

#include "widgets/QtMaterialProgress.h"

QtMaterialProgressDelegate::QtMaterialProgressDelegate(QtMaterialProgress* parent)
    : QObject(parent)
    , m_progress(parent)
{ }

void QtMaterialProgressDelegate::setOffset(qreal offset)
{
    m_offset = offset;
    m_progress->update();
}
