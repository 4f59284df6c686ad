#pragma once

#include <QHash>
#include <QString>

// The Material Design icon font and the code point of each icon name, read
// from the stylesheet that ships with the font.
class MaterialIcons
{
public:
    bool Load(const QString& fontFile, const QString& cssFile, QString* error);
    QString Family() const { return m_family; }
    // The glyph of the icon as a one-character string; empty when unknown.
    QString Glyph(const QString& name) const;

private:
    QString m_family;
    QHash<QString, QString> m_glyphs;
};
