#pragma once

#include <QColor>
#include <QProgressBar>

class QtMaterialProgressDelegate;

// A progress bar drawn as a thin track, 6 pixels high with rounded ends,
// across the middle of the widget. In the running mode (the default) a
// segment of the bar's width sweeps over the track once a second; in any
// other mode the track fills in proportion to the value.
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
