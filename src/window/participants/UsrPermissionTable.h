#pragma once

#include "core/UserInfo.h"

#include <QStringList>
#include <QTableWidget>

class UsrPermissionItem;

// The entries of the rights popup in one column: one per right the own
// user may change on the target, then push-to-talk and removal.
class UsrPermissionTable : public QTableWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString text;
        int bit;
        int kind;
    };

    explicit UsrPermissionTable(QWidget* parent = nullptr);

    // The entries the own privilege word allows on `target`, in order.
    static QList<Entry> EntriesFor(int ownPrivilege, const UserInfo& target);
    void Build(const QList<Entry>& entries, int columnWidth, int rowHeight,
        const UserInfoPtr& target, QWidget* host);
    QStringList Texts() const { return m_texts; }
    UsrPermissionItem* EntryAt(int index) const;

private:
    void SizeTable(int count);

    int m_dwRows = 0;
    int m_dwColumns = 1;
    int m_dwMaxVisibleRows = 6;
    int m_dwColumnWidth = 0;
    int m_dwRowHeight = 0;
    QStringList m_texts;
};
