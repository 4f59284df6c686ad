/*
 * Decides which entries one participant's rights popup offers and lays them out as clickable
 * cells. EntriesFor matches the own privilege word against kRights and the target's alterable
 * rights; Build takes that list, sizes the table and puts a UsrPermissionItem in each cell. Build
 * is meant to run once on a table, since it appends to m_texts without clearing it.
 */
#include "window/participants/UsrPermissionTable.h"

#include "core/ClassroomTypes.h"
#include "window/participants/UsrPermissionItem.h"

#include <QHeaderView>

namespace {

struct RightEntry
{
    int ownBit; // the own right to change it
    int bit; // the target's right, which must be alterable
    const char* disable;
    const char* allow;
};

const RightEntry kRights[] = {
    { 2, PermissionMicrophone, "禁用开麦", "允许开麦" },
    { 8, PermissionCamera, "禁用视频", "允许视频" },
    { 32, PermissionChat, "禁用聊天", "允许聊天" },
    { 256, PermissionWhiteboard, "禁用画板", "允许画板" },
};
constexpr int kChangeMicrophone = 2; // also push-to-talk and removal

} // namespace

UsrPermissionTable::UsrPermissionTable(QWidget* parent)
    : QTableWidget(parent)
{ }

QList<UsrPermissionTable::Entry> UsrPermissionTable::EntriesFor(
    int ownPrivilege, const UserInfo& target)
{
    QList<Entry> entries;
    for (const RightEntry& right : kRights) {
        // Both sides must agree: with an own word of 34 (2 + 32) and a target whose microphone and
        // chat are alterable, those two entries are offered while camera and whiteboard are
        // skipped.
        if (!(ownPrivilege & right.ownBit) || !(target.m_dwPermissionAlterable & right.bit))
            continue;
        const bool held = target.m_dwPermission & right.bit;
        entries.append(
            { QString::fromUtf8(held ? right.disable : right.allow), right.bit, held ? 1 : 2 });
    }
    // These two ask for the own bit alone; the target's alterable rights play no part.
    if (ownPrivilege & kChangeMicrophone) {
        entries.append({ QStringLiteral("设为按键说话"), PermissionPushToTalk, 1 });
        entries.append({ QStringLiteral("踢出教室"), PermissionRemove, 1 });
    }
    return entries;
}

void UsrPermissionTable::Build(const QList<Entry>& entries, int columnWidth, int rowHeight,
    const UserInfoPtr& target, QWidget* host)
{
    m_dwRows = entries.size();
    m_dwColumnWidth = columnWidth;
    m_dwRowHeight = rowHeight;
    m_dwMaxVisibleRows = 7;
    setObjectName(QStringLiteral("UsrPermissionTable"));
    setStyleSheet(QStringLiteral("#UsrPermissionTable{border: 1px solid rgb(220,220,220);}"));
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRowCount(m_dwRows);
    setColumnCount(m_dwColumns);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(columnWidth);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // Reads the section sizes and the row limit stored above, so it comes after them.
    SizeTable(m_dwRows);
    for (int n = 0; n < entries.size(); ++n) {
        setItem(n / m_dwColumns, n % m_dwColumns, new QTableWidgetItem);
        // setCellWidget reparents the item into the table, so the popup to hide on a click is
        // passed separately as `host`.
        setCellWidget(n / m_dwColumns, n % m_dwColumns,
            new UsrPermissionItem(entries[n].text, entries[n].bit, entries[n].kind, target, host));
        m_texts.append(entries[n].text);
    }
}

// More rows than fit get a scroll bar, and room for it.
void UsrPermissionTable::SizeTable(int count)
{
    if (count > m_dwMaxVisibleRows) {
        // The 2 is the 1px border at top and bottom: with rows of 30, eight rows give 7 * 30 + 2 =
        // 212.
        setFixedHeight(m_dwMaxVisibleRows * m_dwRowHeight + 2);
        setFixedWidth(m_dwColumns * m_dwColumnWidth + 20);
    } else {
        setFixedHeight(count * m_dwRowHeight + 2);
        setFixedWidth(m_dwColumns * m_dwColumnWidth + 2);
    }
}

UsrPermissionItem* UsrPermissionTable::EntryAt(int index) const
{
    // Null for an index outside the table.
    return qobject_cast<UsrPermissionItem*>(cellWidget(index / m_dwColumns, index % m_dwColumns));
}
