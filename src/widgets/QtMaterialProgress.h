#pragma once

#include <QColor>
#include <QProgressBar>

class QtMaterialProgressDelegate;

// Our own painting of QProgressBar, because the platform style's bar does not
// match the rest of the widget kit. Most waits have no known length, so the
// default mode animates a moving segment rather than a filling track; the
// determinate mode is there for the few callers that know their share done.
class QtMaterialProgress : public QProgressBar
{
    Q_OBJECT

    Q_PROPERTY(QColor progressColor WRITE setProgressColor READ progressColor)
    Q_PROPERTY(QColor backgroundColor WRITE setBackgroundColor READ backgroundColor)

public:
    static constexpr int RunningMode = 1;

    explicit QtMaterialProgress(QWidget* parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }

    // Setting either colour stops the use of theme colours for both.
    void setProgressColor(const QColor& color);
    QColor progressColor() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;
    void setThemeColorsUsed(bool value);
    bool themeColorsUsed() const { return m_themeColorsUsed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor resolved(const QColor& own, const char* themeKey) const;
    QColor trackColor() const;
    QRect progressRect() const;

    QtMaterialProgressDelegate* const m_delegate;
    int m_mode = RunningMode;
    QColor m_progressColor;
    QColor m_backgroundColor;
    bool m_themeColorsUsed = true;
};
