#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// One file to generate: its path inside the resource tree, its pixel size,
// what draws it and that drawer's arguments.
struct ManifestEntry
{
    QString path;
    QSize size;
    QString kind;
    QStringList args;
    int line = 0;
};

// Reads the manifest. Lines hold "<path> <W>x<H> <kind> [args...]"; a line
// that starts with "#" is a comment; a path with "{scale}" stands for one
// file per scale folder, its size (and its "px=" and "radius=" lengths)
// multiplied by that folder's factor. Double quotes group an argument that
// holds blanks.
QVector<ManifestEntry> ReadManifest(const QString& file, QString* error);
