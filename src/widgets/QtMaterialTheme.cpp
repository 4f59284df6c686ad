#include "widgets/QtMaterialTheme.h"

#include <QDebug>

namespace {

QColor BlackWithAlpha(qreal alpha)
{
    QColor color;
    color.setRgb(0, 0, 0, 255);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

QtMaterialTheme::QtMaterialTheme(QObject* parent)
    : QObject(parent)
{
    // Material Design (2014) palette entries: cyan 500 and 700, pink A200,
    // grey 100, 300 and 500.
    setColor(QStringLiteral("primary1"), QColor(QStringLiteral("#00bcd4")));
    setColor(QStringLiteral("primary2"), QColor(QStringLiteral("#0097a7")));
    setColor(QStringLiteral("primary3"), BlackWithAlpha(0.54));
    setColor(QStringLiteral("accent1"), QColor(QStringLiteral("#ff4081")));
    setColor(QStringLiteral("accent2"), QColor(QStringLiteral("#f5f5f5")));
    setColor(QStringLiteral("accent3"), QColor(QStringLiteral("#9e9e9e")));
    setColor(QStringLiteral("text"), BlackWithAlpha(0.87));
    setColor(QStringLiteral("alternateText"), QColor(QStringLiteral("#ffffff")));
    setColor(QStringLiteral("canvas"), QColor(QStringLiteral("#ffffff")));
    setColor(QStringLiteral("border"), QColor(QStringLiteral("#e0e0e0")));
    setColor(QStringLiteral("disabled"), BlackWithAlpha(0.26));
    setColor(QStringLiteral("disabled2"), BlackWithAlpha(0.12));
    setColor(QStringLiteral("disabled3"), QColor(QStringLiteral("#e0e0e0")));
}

QColor QtMaterialTheme::color(const QString& key) const
{
    const auto it = m_colors.constFind(key);
    if (it != m_colors.constEnd())
        return it.value();
    qWarning().noquote() << "A theme color matching the key '" + key + "' could not be found.";
    return QColor();
}

void QtMaterialTheme::setColor(const QString& key, const QColor& color)
{
    m_colors.insert(key, color);
}

QIcon QtMaterialTheme::icon(const QString& category, const QString& name)
{
    return QIcon(
        QStringLiteral(":resource/") + category + QLatin1Char('/') + name + QStringLiteral(".png"));
}
