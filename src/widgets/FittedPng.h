#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a PNG row by row, averaging each block of rows and columns into one
// pixel of the size asked for: what it holds is a row of the file and a row
// of sums, whatever the file's size. Qt's PNG reader decodes the whole
// picture first and scales it afterwards, which for a 40-megapixel file
// shown as a thumbnail means 160 MB held for a moment, on every reading
// thread at once.
namespace FittedPng {

// The picture at `size` (smaller than its own, same shape), RGBA without
// premultiplied alpha; null when the file is no PNG, cannot be read, or is
// interlaced (its passes need the whole picture at once).
QImage Read(const QString& path, QSize size);

} // namespace FittedPng
