#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// Writes an endlessly looping animated GIF of a loading spinner: a pale
// ring with a quarter arc in `colour` that turns once in twelve frames, on
// white. Qt reads GIF but does not write it, so the file is written here.
bool WriteSpinnerGif(const QString& file, QSize size, const QColor& colour);
