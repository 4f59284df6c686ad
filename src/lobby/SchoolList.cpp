#include "lobby/SchoolList.h"

#include "lobby/SchoolItem.h"

#include <QDebug>
#include <QScrollBar>

namespace {

constexpr int kSpacing = 2;

} // namespace

SchoolList::SchoolList(QWidget* parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        "QListWidget{border:0px;}QListWidget::Item{border:0px;border-bottom-width: "
        "1px;border-bottom-color:#e8e8e8;border-bottom-style: solid;}QListWidget::Item:hover{"
        "background:rgb(255,255,255);  }QListWidget::item:selected:!active{border-width:0px;"
        "background:rgb(255,255,255); }"));
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:5px;background:transparent;padding-top:9px;"
        "padding-bottom:9px;}"
        "QScrollBar::handle:vertical{background:rgba(0,0,0,25%);border-radius:2px;"
        "min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,25%);border-radius:2px;"
        "min-height:20px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:9px;width:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;"
        "border-radius:4px;}"));
    connect(this, &SchoolList::UpdateUI, this, &SchoolList::OnUpdateUI);
}

SchoolList::~SchoolList()
{
    for (SchoolItem* row : qAsConst(m_vItems)) {
        row->setParent(nullptr);
        delete row;
    }
}

void SchoolList::AddItem(SchoolItem* row)
{
    auto* item = new QListWidgetItem(this);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(width(), SchoolItem::kHeight));
    setItemWidget(item, row);
    setSpacing(kSpacing);
    m_vItems.append(row);
}

void SchoolList::ClearItems()
{
    // Clearing the view disposes of the row widgets it holds.
    m_vItems.clear();
    clear();
}

void SchoolList::OnImageDownloadFinished(const QString& key)
{
    for (int i = 0; i < count() && i < m_vItems.size(); ++i) {
        if (m_vItems[i] && m_vItems[i]->SessionId() == key) {
            qDebug() << "into SchoolList::OnImageDownloadFinished, and key:" << key;
            m_vItems[i]->OnDownloadFinished();
            return;
        }
    }
}

void SchoolList::OnUpdateUI(QWidget* container)
{
    if (!container)
        return;
    m_pContainer = container;
    setParent(container);
    const int rowsHeight = count() * (SchoolItem::kHeight + 2 * kSpacing);
    setGeometry(0, 0, container->width() - 1, qMin(rowsHeight, container->height()));
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        entry->setSizeHint(QSize(width(), SchoolItem::kHeight));
        if (SchoolItem* row = m_vItems.value(i))
            row->SetupLayout(this);
    }
    setSpacing(kSpacing);
    show();
}
