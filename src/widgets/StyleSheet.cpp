/*
 * Compares the plain text, so sheets that differ only in spacing count as changed.
 */
#include "widgets/StyleSheet.h"

#include <QWidget>

void SetStyleSheetIfChanged(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}
