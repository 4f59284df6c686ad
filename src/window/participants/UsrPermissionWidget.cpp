/*
 * Frames the rights entries for one participant and rebuilds them on each request. initWindow
 * works out the entries, drops the old table, then builds a new one and fits itself around it;
 * showing and positioning the popup are left to the caller.
 */
#include "window/participants/UsrPermissionWidget.h"

#include "app/Nexus.h"
#include "data/DataManager.h"
#include "window/participants/UsrPermissionTable.h"

namespace {

constexpr int kMargin = 6;

} // namespace

UsrPermissionWidget::UsrPermissionWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    setMouseTracking(true);
    setObjectName(QStringLiteral("UsrPermissionWidget"));
    // The host only frames the table; it draws no colour of its own.
    setStyleSheet(QStringLiteral("#UsrPermissionWidget{background:transparent;}"));
}

bool UsrPermissionWidget::initWindow(int columnWidth, int rowHeight, const UserInfoPtr& target)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    // Without a data manager or a target the list is empty, which ends the same way as having no
    // right to change.
    const QList<UsrPermissionTable::Entry> entries = dataManager && target
        ? UsrPermissionTable::EntriesFor(dataManager->Permission(), *target)
        : QList<UsrPermissionTable::Entry>();
    DropTable();
    if (entries.isEmpty()) {
        hide();
        return false;
    }
    m_pTable = new UsrPermissionTable(this);
    m_pTable->Build(entries, columnWidth, rowHeight, target, this);
    m_pTable->move(kMargin, kMargin);
    m_pTable->show();
    setFixedSize(m_pTable->width() + 2 * kMargin, m_pTable->height() + 2 * kMargin);
    return true;
}

void UsrPermissionWidget::DropTable()
{
    if (!m_pTable)
        return;
    m_pTable->hide();
    m_pTable->lower();
    m_pTable->clear();
    // The QPointer turns null by itself here, so Table() gives null until a new table is built.
    delete m_pTable.data();
}
