#pragma once

#include <QList>
#include <QListWidget>
#include <QPointer>

class SchoolItem;

// The lobby's list of upcoming lessons: a frameless list view that owns its
// rows and sizes itself into the lobby page's list area.
class SchoolList : public QListWidget
{
    Q_OBJECT

public:
    explicit SchoolList(QWidget* parent = nullptr);
    ~SchoolList() override;

    void AddItem(SchoolItem* row);
    void ClearItems();
    // Hands an arrived lesson picture to the first row of that lesson.
    void OnImageDownloadFinished(const QString& key);
    int RowCount() const { return m_vItems.size(); }
    SchoolItem* Row(int index) const { return m_vItems.value(index); }

signals:
    void UpdateUI(QWidget* container);

public slots:
    // Places the list in `container` and lays out every row.
    void OnUpdateUI(QWidget* container);

private:
    QPointer<QWidget> m_pContainer;
    QList<SchoolItem*> m_vItems;
};
