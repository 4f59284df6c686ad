#pragma once

#include <QString>

// Deletes a file, or a folder with everything in it. Only paths inside the
// client's own data folder (<Documents>/NvClass) are touched: an empty,
// relative or foreign path is refused and logged, so a path that was never
// set can never delete the working folder or the user's files.
// Returns whether the item is gone.
bool removeDirPath(const QString& path);
