#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The page list's test of a downloaded page picture: each path is read
// once into a small copy, and later tests of the same path reuse it. GUI
// thread only.
namespace IconCache {

// The picture at `path` fitted into `size`; null when the file is missing or cannot
// be read (its entry stays until removed, or until the file changes).
QPixmap GetPixmap(const QString& path, QSize size);
void Remove(const QString& path);

} // namespace IconCache
