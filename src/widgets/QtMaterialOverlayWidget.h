#pragma once

#include <QPushButton>
#include <QRect>

// A button that always covers its parent exactly and follows the parent's
// size. A mouse press on the parent becomes a click of the overlay; the
// parent still receives the press.
class QtMaterialOverlayWidget : public QPushButton
{
    Q_OBJECT

public:
    explicit QtMaterialOverlayWidget(QWidget* parent = nullptr);

    // The parent's rectangle; empty without a parent.
    virtual QRect coverGeometry() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
