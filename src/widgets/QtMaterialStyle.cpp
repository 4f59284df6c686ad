/*
 * Starts with a default theme, so that themeColor() has one to ask before a caller sets its own.
 */
#include "widgets/QtMaterialStyle.h"

#include "widgets/QtMaterialTheme.h"

QtMaterialStyle::QtMaterialStyle()
{
    setTheme(new QtMaterialTheme);
}

void QtMaterialStyle::setTheme(QtMaterialTheme* theme)
{
    m_theme = theme;
    theme->setParent(this);
}

QColor QtMaterialStyle::themeColor(const QString& key) const
{
    return m_theme->color(key);
}
