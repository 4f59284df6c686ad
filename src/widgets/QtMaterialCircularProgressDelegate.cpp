/*
 * Stores the arc's span for the property animation and has the indicator repaint each time it is
 * set.
 */
#include "widgets/QtMaterialCircularProgressDelegate.h"

#include "widgets/QtMaterialCircularProgress.h"

QtMaterialCircularProgressDelegate::QtMaterialCircularProgressDelegate(
    QtMaterialCircularProgress* parent)
    : QObject(parent)
    , m_progressWidget(parent)
{ }

void QtMaterialCircularProgressDelegate::setProgress(int progress)
{
    m_progress = progress;
    m_progressWidget->update();
}
