#pragma once

#include <QObject>

class QtMaterialProgress;

// Carries the animated position of the bar's running segment.
class QtMaterialProgressDelegate : public QObject
{
    Q_OBJECT

    Q_PROPERTY(qreal offset WRITE setOffset READ offset)

public:
    explicit QtMaterialProgressDelegate(QtMaterialProgress* parent);

    // 0 puts the segment just left of the track, 1 just right of it.
    void setOffset(qreal offset);
    qreal offset() const { return m_offset; }

private:
    QtMaterialProgress* const m_progress;
    qreal m_offset = 0;
};
