#pragma once

#include <QLabel>

class QPushButton;
class QTreeWidgetItem;

// The header row of one role's group in the participant list: an arrow and
// "<role>(<count>)". A click anywhere on it folds or unfolds the group.
class UserNavigation : public QLabel
{
    Q_OBJECT

public:
    UserNavigation(int role, QWidget* parent = nullptr);

    bool IsCollapsed() const { return m_bCollapsed; }
    QTreeWidgetItem* TreeItem() const { return m_pTreeItem; }
    void SetTreeItem(QTreeWidgetItem* item) { m_pTreeItem = item; }
    QString Caption() const;
    // Places the arrow and the caption for the header's size, and shows them.
    void UpdateUI();
    // The caption's prefix for a role code; empty outside the four groups.
    static QString Prefix(int role);

signals:
    // The group was folded or unfolded.
    void Toggled();

public slots:
    void OnNumChanged(int role, int num);
    void OnClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StyleArrow();

    bool m_bCollapsed = false;
    QPushButton* m_pArrow;
    QLabel* m_pCaption;
    QTreeWidgetItem* m_pTreeItem = nullptr;
};
