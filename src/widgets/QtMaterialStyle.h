#pragma once

#include <QColor>
#include <QCommonStyle>
#include <QString>

class QtMaterialTheme;

// Holds the one theme every kit widget takes its default colours from. It is
// never installed as a widget or application style.
class QtMaterialStyle : public QCommonStyle
{
    Q_OBJECT

public:
    // Made on first use (thread-safe), destroyed at process exit.
    static QtMaterialStyle& instance()
    {
        static QtMaterialStyle style;
        return style;
    }

    // Takes ownership: the theme becomes a child of the style.
    void setTheme(QtMaterialTheme* theme);
    QColor themeColor(const QString& key) const;

private:
    QtMaterialStyle();

    QtMaterialTheme* m_theme = nullptr;
};
