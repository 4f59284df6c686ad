#pragma once

#include <QObject>

class QtMaterialCircularProgress;

// Carries the animated span of the circular indicator's arc, in degrees.
class QtMaterialCircularProgressDelegate : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int progress WRITE setProgress READ progress)

public:
    explicit QtMaterialCircularProgressDelegate(QtMaterialCircularProgress* parent);

    void setProgress(int progress);
    int progress() const { return m_progress; }

private:
    QtMaterialCircularProgress* const m_progressWidget;
    int m_progress = 0;
};
