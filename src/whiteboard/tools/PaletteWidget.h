#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// The whiteboard's tool strip. Without the drawing right the tools would do
// nothing, so they are hidden rather than disabled. The pickers open on
// hover and close after a grace period, so moving the pointer from a button
// into its popup does not lose it. It only signals; the board area decides
// what a click does, which keeps the strip free of board logic.
class PaletteWidget : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int m_dwShapeType READ ShapeType)

public:
    explicit PaletteWidget(QWidget* parent = nullptr);

    int ShapeType() const { return m_dwShapeType; }
    // The popups the hover logic watches; the board area owns them.
    void SetPopups(QWidget* colorBox, QWidget* textSelect);

    // The board area's courseware background, set before each OnShowPalette.
    QPointer<QWidget> m_DockWidget;

    QPushButton buttonMagicWand;
    QPushButton buttonPencil;
    QPushButton buttonCharacter;
    QPushButton buttonLine;
    QPushButton buttonRect;
    QPushButton buttonEraser;
    QPushButton buttonClear;
    QPushButton buttonUndo;
    QPushButton buttonRedo;
    QPushButton buttonColorPanel;
    QPushButton buttonZoomIn;
    QPushButton buttonZoomOut;

signals:
    void ShapeBarChanged(int toolCode);
    void ShowPalette();
    void ColorChanged(const QColor& color);
    // The hover logic asks the board area to show or hide a popup.
    void ShowColorBox();
    void HideColorBox();
    void ShowTextSelectBox();
    void HideTextSelectBox();

public slots:
    void OnShowPalette();
    void OnShapeBarChanged(int toolCode);
    void OnColorChanged(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hover
    {
        QTimer* timer;
        const char* name;
        void (PaletteWidget::*show)();
        QWidget* popup;
    };

    QPushButton* ButtonOf(int toolCode);
    void StyleButton(int toolCode, bool highlighted);
    void PlaceButton(QPushButton& button, int size, int x, const QString& tooltip);
    void HoverChanged(const Hover& hover, bool entered);
    void SetSurfaceTracking(bool on) const;

    QTimer m_ColorBoxTimer;
    QTimer m_TextSelectTimer;
    int m_dwShapeType = 0;
    QPointer<QWidget> m_pColorBox;
    QPointer<QWidget> m_pTextSelect;
};
