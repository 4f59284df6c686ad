#pragma once

#include <QIODevice>
#include <QString>

class QFile;
class QTemporaryFile;

// The client's own files (log, settings, server configuration, downloads)
// hold account names, lesson data and service addresses: they are readable
// by their owner only. Folders are made 0700 and files 0600 from the start,
// never narrowed after their content is in; an older file with wider rights
// is narrowed before it is written again.
namespace PrivateFiles {

// Makes `path` and every missing folder above it, each 0700. Folders that
// exist already are left as they are. Returns whether `path` is a folder.
bool MakeFolder(const QString& path);

// Creates the file 0600 when it is missing (empty) and narrows an existing
// one to 0600; its content is not touched. Returns whether that worked.
bool MakeFile(const QString& path);

// MakeFile, then opens `file` (its name set) for writing with `mode`.
// Returns QFile::open's result, so the caller can log the file's error.
bool OpenForWriting(QFile& file, QIODevice::OpenMode mode);

// Opens `file` as a new temporary beside `target`, 0600 before any content
// is in, for a body that takes the target's name only once it is whole
// (MoveIntoPlace). Refused when a folder holds the name, which no body could
// ever replace. Dropping the object while it removes itself leaves nothing.
bool OpenBeside(QTemporaryFile& file, const QString& target);

// Puts the closed `temporary` under `target`'s name, replacing a file there,
// with its content on disk first: after a crash of the machine itself, the
// name holds the whole body or nothing, never a cut-off one. A failed move
// removes the temporary. Waits for the disk: keep it off any thread that
// serves others.
bool MoveIntoPlace(const QString& temporary, const QString& target);

} // namespace PrivateFiles
