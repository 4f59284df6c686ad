#pragma once

#include <QFont>
#include <QString>

// The operating system and its version as a short text, for the device report.
QString OsVersionString();
// The kind of machine the client runs on, for the device report.
QString MachineTypeName();
// The text elided on the right when it is at least `width` pixels wide.
// `shownWidth`, when given, receives the width of what is returned: the text
// is laid out once for both.
QString ElideToWidth(
    const QFont& font, const QString& text, int width, qreal* shownWidth = nullptr);
// A new random identifier: 36 characters, lower-case hex and four hyphens.
QString NewUuidString();
