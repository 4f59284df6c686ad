#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QVector>

// The named colours the kit's Material widgets fall back on while they have
// no colour of their own ("primary1", "accent1", "canvas", "border",
// "disabled", ...).
class QtMaterialTheme : public QObject
{
    Q_OBJECT

public:
    explicit QtMaterialTheme(QObject* parent = nullptr);

    // An unknown key logs a warning and gives an invalid colour.
    QColor color(const QString& key) const;
    void setColor(const QString& key, const QColor& color);
    // The key takes entry `paletteIndex` (0 to 264) of the Material Design
    // palette; an index outside it changes nothing and is logged.
    void setPaletteColor(const QString& key, int paletteIndex);

    static QIcon icon(const QString& category, const QString& name);

private:
    QHash<QString, QColor> m_colors;
};
