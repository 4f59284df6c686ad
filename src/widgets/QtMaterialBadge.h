#pragma once

#include "widgets/QtMaterialOverlayWidget.h"

#include <QColor>
#include <QIcon>
#include <QPointF>
#include <QString>

// A small text or icon drawn over its parent: centred on the parent, then
// shifted by the relative position. The badge itself takes no mouse input;
// a press on the parent makes it emit clicked().
class QtMaterialBadge : public QtMaterialOverlayWidget
{
    Q_OBJECT

    Q_PROPERTY(QColor textColor WRITE setTextColor READ textColor)
    Q_PROPERTY(QColor backgroundColor WRITE setBackgroundColor READ backgroundColor)
    Q_PROPERTY(QPointF relativePosition WRITE setRelativePosition READ relativePosition)
    Q_PROPERTY(int widthHint WRITE setWidthHint READ widthHint)
    Q_PROPERTY(int heightHint WRITE setHeightHint READ heightHint)

public:
    explicit QtMaterialBadge(QWidget* parent = nullptr);
    explicit QtMaterialBadge(const QIcon& icon, QWidget* parent = nullptr);
    explicit QtMaterialBadge(const QString& text, QWidget* parent = nullptr);

    // Setting a text drops the icon; an icon, while set, is drawn instead of
    // the text.
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_icon; }

    // Setting either colour stops the use of theme colours for both.
    void setTextColor(const QColor& color);
    QColor textColor() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;
    void setThemeColorsUsed(bool value);
    bool themeColorsUsed() const { return m_themeColorsUsed; }

    void setRelativePosition(const QPointF& pos);
    void setRelativePosition(qreal x, qreal y);
    QPointF relativePosition() const { return QPointF(m_x, m_y); }
    void setRelativeX(qreal x);
    qreal relativeX() const { return m_x; }
    void setRelativeY(qreal y);
    qreal relativeY() const { return m_y; }

    // Size of the badge box in pixels; 0 means the default 14. The setters
    // do not repaint: the new size shows at the next repaint.
    void setWidthHint(int width);
    int widthHint() const { return m_widthHint; }
    void setHeightHint(int height);
    int heightHint() const { return m_heightHint; }
    int effectiveWidth() const;
    int effectiveHeight() const;
    // The background colour is a property only: the box is not filled.

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    QColor resolved(const QColor& own, const char* themeKey) const;
    void paintIcon(QPainter& painter, const QRectF& box);

    QString m_text;
    QColor m_textColor;
    QColor m_backgroundColor;
    QIcon m_icon;
    qreal m_x = 0;
    qreal m_y = 0;
    int m_widthHint = 0;
    int m_heightHint = 0;
    bool m_themeColorsUsed = true;
};
