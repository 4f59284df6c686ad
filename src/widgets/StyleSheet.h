#pragma once

class QString;
class QWidget;

// Sets the widget's style sheet unless it has that one already: Qt styles
// the widget and every child anew whenever a sheet is set, even the same.
void SetStyleSheetIfChanged(QWidget* widget, const QString& sheet);
