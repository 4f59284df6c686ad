#pragma once

#include <QWidget>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QtMaterialCircularProgressDelegate;

// A clockwise arc from 12 o'clock, painted with a conical gradient, whose
// span grows and shrinks in an endless cycle while the animation runs.
class QtMaterialCircularProgress : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(int m_loadingAngle WRITE setLoadingAngle READ loadingAngle)

public:
    explicit QtMaterialCircularProgress(QWidget* parent = nullptr);

    // Start resumes the cycle at the step set last; stop clears the arc at
    // once.
    void startAnimation();
    void stopAnimation();

    // Pen width and inset of the arc, in pixels. Takes effect at the next
    // repaint.
    void setLineWidth(int width);
    int lineWidth() const { return m_lineWidth; }

    // The span drawn by the last paint; each paint takes it from the
    // animation.
    void setLoadingAngle(int angle) { m_loadingAngle = angle; }
    int loadingAngle() const { return m_loadingAngle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void nextStep();

    int m_loadingAngle = 0;
    int m_lineWidth = 0;
    QParallelAnimationGroup* const m_group;
    QtMaterialCircularProgressDelegate* const m_delegate;
    // The one step of the group, retargeted after each run.
    QPropertyAnimation* const m_animation;
};
