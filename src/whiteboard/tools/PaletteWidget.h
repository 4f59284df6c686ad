#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// The strip of whiteboard tool buttons at the bottom centre of the board
// area. It shows its tools only to a participant who holds the whiteboard
// right, highlights the current tool's button, shows the pen colour on the
// colour button, and opens the colour and the text-size picker while the
// pointer rests on their buttons (closing each 1000 ms after the pointer has
// left both the button and the popup). The board area connects the buttons'
// clicks and the pickers' show and hide requests.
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
