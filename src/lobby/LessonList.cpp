/*
 * Shows lesson rows as the item widgets of a list view and keeps them in m_vItems too, where a row
 * has the same index as its view entry. AddItem and ClearItems change both sides together, because
 * layout and picture delivery go by that index. OnUpdateUI fits the list into its container and
 * leaves the height and the row layout to the derived class.
 */
#include "lobby/LessonList.h"

#include "lobby/LessonItem.h"

#include <QDebug>
#include <QScrollBar>

LessonList::LessonList(int scrollBarEnds, QWidget* parent)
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
        "QScrollBar:vertical{width:5px;background:transparent;padding-top:%1px;"
        "padding-bottom:%1px;}"
        "QScrollBar::handle:vertical{background:rgba(0,0,0,25%);border-radius:2px;"
        "min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,25%);border-radius:2px;"
        "min-height:20px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:%1px;width:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;"
        "border-radius:4px;}")
                                           .arg(scrollBarEnds));
}

LessonList::~LessonList()
{
    // Each row leaves its parent before it is deleted, so the base class destructor finds none of
    // them left to delete.
    for (LessonItem* row : qAsConst(m_vItems)) {
        row->setParent(nullptr);
        delete row;
    }
}

void LessonList::AddItem(LessonItem* row)
{
    // Constructing the entry with the list as parent appends it, as setItemWidget needs it to be
    // in the list already.
    auto* item = new QListWidgetItem(this);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // This width is only that of the moment; OnUpdateUI sets the hint again once the list has its
    // final size.
    item->setSizeHint(QSize(width(), LessonItem::kHeight));
    setItemWidget(item, row);
    setSpacing(kSpacing);
    m_vItems.append(row);
}

void LessonList::ClearItems()
{
    // Clearing the view disposes of the row widgets it holds.
    m_vItems.clear();
    clear();
}

void LessonList::OnImageDownloadFinished(const QString& key)
{
    for (int i = 0; i < count() && i < m_vItems.size(); ++i) {
        if (m_vItems[i] && m_vItems[i]->SessionId() == key) {
            qDebug() << qPrintable(QStringLiteral("into %1::OnImageDownloadFinished, and key:")
                                       .arg(QLatin1String(metaObject()->className())))
                     << key;
            m_vItems[i]->OnDownloadFinished();
            return;
        }
    }
}

void LessonList::OnUpdateUI(QWidget* container)
{
    if (!container)
        return;
    // Moving to another parent hides a widget, which is why show() ends this method.
    setParent(container);
    // The size is set before the loop because the hints and LayoutRow go by the list's width. A
    // container 901 wide gives rows of 900.
    setGeometry(0, 0, container->width() - 1, ListHeight(*container));
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        entry->setSizeHint(QSize(width(), LessonItem::kHeight));
        // value() gives null for an index past the end, so an entry without a row is skipped.
        if (LessonItem* row = m_vItems.value(i))
            LayoutRow(row);
    }
    setSpacing(kSpacing);
    show();
}
