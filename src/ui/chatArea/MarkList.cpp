/*
 * Keeps the list entries and m_vMarkItem in step: index i in one is the row widget at index i in
 * the other, and each insertion or removal must touch both. RefreshUI gives an empty list its hint
 * row, and AddMarkItem then puts marks above the last row. Row heights follow each item's
 * markStatus, so an item that changes its status calls RefreshUI to have its entry resized.
 */
#include "ui/chatArea/MarkList.h"

#include "app/Nexus.h"
#include "ui/chatArea/MarkItem.h"

#include <QScrollBar>
#include <QWidget>

namespace {

constexpr int kListSpacing = 8;
constexpr int kRowMargin = 18;

} // namespace

const char MarkList::kHintText[] = "标记重点内容,在回放中可直接跳转至相应时间点(在纳维小语种支持)";

MarkList::MarkList(QWidget* parent)
    : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        QStringLiteral("QListWidget{border:0px solid blue;background:%1;}"
                       "QListWidget::selected{border:0px;background:%1;}"
                       "QListWidget::Item{background:%1;border:0px solid green;padding-left:0px;}"
                       "QListWidget::item:selected:!active{border-width:0px;}")
            .arg(QStringLiteral("#FAFBFC")));
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:5px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;"
        "padding-top:9px;padding-bottom:9px;}"
        "QScrollBar::handle:vertical{width:5px;background:rgba(0,0,0,25%);border-radius:2px;"
        "min-height:20;}"
        "QScrollBar::add-line:vertical{height:9px;width:0px;subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical{height:9px;width:0px;subcontrol-position:top;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,0%);}"));
}

int MarkList::PaneWidth()
{
    // A missing pane and one that is not a widget both come out of the cast as null, hence 0.
    const auto* pane = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::ChatWidget));
    return pane ? pane->width() : 0;
}

int MarkList::RowWidth()
{
    return PaneWidth() - kRowMargin;
}

void MarkList::AddMarkItem(MarkItem* item)
{
    auto* row = new QListWidgetItem;
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    row->setSizeHint(QSize(PaneWidth(), 80));
    // With rows A and hint, a new mark goes in at index 1, giving A, new, hint. This relies on the
    // hint row being there already: in an empty list the item becomes the last row, whatever its
    // status.
    if (item->markStatus == MarkItem::StatusHint || m_vMarkItem.isEmpty()) {
        addItem(row);
        m_vMarkItem.append(item);
    } else {
        insertItem(count() - 1, row);
        m_vMarkItem.insert(m_vMarkItem.size() - 1, item);
    }
    setItemWidget(row, item);
    item->RefreshUI(this);
    setSpacing(kListSpacing);
}

void MarkList::DelMarkItem(const QString& uuid)
{
    for (int i = 0; i < m_vMarkItem.size(); ++i) {
        if (m_vMarkItem.at(i)->strUuid == uuid) {
            // Leaves the vector first, as the row widget belongs to the view and goes with its
            // entry. takeItem hands the entry itself to the caller, hence the delete.
            m_vMarkItem.removeAt(i);
            delete takeItem(i);
            break;
        }
    }
    RefreshUI();
}

MarkItem* MarkList::ItemOf(const QString& uuid) const
{
    for (MarkItem* item : m_vMarkItem) {
        if (item->strUuid == uuid)
            return item;
    }
    return nullptr;
}

void MarkList::SizeRow(int row)
{
    QListWidgetItem* entry = item(row);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setSpacing(kListSpacing);
    if (row >= m_vMarkItem.size())
        return;
    MarkItem* mark = m_vMarkItem.at(row);
    // Of the three statuses, only modify makes the row tall.
    const bool tall
        = mark->markStatus != MarkItem::StatusRead && mark->markStatus != MarkItem::StatusHint;
    entry->setSizeHint(QSize(PaneWidth(), tall ? 120 : 80));
    mark->RefreshUI(this);
    // The row widget has just placed itself at 0, 0; setting the spacing makes the view lay its
    // items out again and put it back in its row.
    setSpacing(kListSpacing);
}

void MarkList::RefreshUI()
{
    for (int row = 0; row < count(); ++row)
        SizeRow(row);
    if (count() == 0) {
        auto* hint = new MarkItem;
        // Must be set before AddMarkItem, which reads it to place and draw the row.
        hint->markStatus = MarkItem::StatusHint;
        hint->SetText(QString::fromUtf8(kHintText));
        AddMarkItem(hint);
    }
    show();
}
