/*
 * Lays one row of the marks list out in one of three ways, picked by markStatus, from a single set
 * of child widgets. The edit and done buttons change the status and ask the list to refresh; the
 * list resizes the row's entry and calls RefreshUI here, which redraws the row. Edits and
 * deletions go out as DataManager signals that carry strUuid, so SetMark has to fill that in
 * beforehand. The buttons reach the list through pList, which is null until the first RefreshUI.
 */
#include "ui/chatArea/MarkItem.h"

#include "app/Nexus.h"
#include "data/DataManager.h"
#include "ui/chatArea/MarkList.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QFontMetrics>
#include <QSignalBlocker>

namespace {

const char kMarkBackground[] = "#FAFBFC";
const char kReadGrey[] = "#e6e7e8";
constexpr int kSpacing = 8; // the list's spacing, kept free on each side
// MarkList repeats this height and the next as literals in its size hints: 80 for read and hint
// rows, 120 in modify mode. Change both places together, or a row and its list entry differ in
// height.
constexpr int kReadHeight = 80;
constexpr int kModifyHeight = 120;

QString buttonStyle(const QString& image)
{
    // Both %1 are filled by the one arg(): "delete" gives delete.png and, under the pointer,
    // delete_hover.png.
    return QStringLiteral("QPushButton{image: url(:resource/mark/%1.png);border:0px;}"
                          "QPushButton::hover{image: url(:resource/mark/%1_hover.png);border:0px;}")
        .arg(image);
}

void setupButton(QPushButton* button, QWidget* parent, const QString& toolTip, int w, int h)
{
    button->setParent(parent);
    button->resize(w, h);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
}

QString bgStyle(const QString& border, const QString& colour)
{
    // The id selector keeps this style on the background label; bare declarations would also reach
    // the time label, buttons and editor inside it. `border` is a whole declaration without its
    // semicolon, such as "border:0px".
    return QStringLiteral("#MarkItemBg{%1;border-radius:4px;font:14px Microsoft YaHei;"
                          "color:#999999;background:%2;}")
        .arg(border, colour);
}

QString editorStyle(const QString& colour)
{
    return QStringLiteral("border:0px solid red;font:12px Microsoft YaHei;color:#333333;"
                          "background:%1;")
        .arg(colour);
}

QString timeStyle(const QString& border, const QString& colour)
{
    return QStringLiteral("%1;font:14px Microsoft YaHei;color:#999999;background:%2;")
        .arg(border, colour);
}

} // namespace

MarkItem::MarkItem(QWidget* parent)
    : QLabel(parent)
{
    const QString background = QString::fromLatin1(kMarkBackground);
    setObjectName(QStringLiteral("MarkItem"));
    setStyleSheet(QStringLiteral("#MarkItem{border:0px;border-radius:4px;font:14px Microsoft "
                                 "YaHei;color:#999999;background:%1;}")
                      .arg(background));
    lblMarkBg.setParent(this);
    lblMarkBg.setObjectName(QStringLiteral("MarkItemBg"));
    lblMarkBg.setStyleSheet(bgStyle(QStringLiteral("border:0px solid #f7f7f7"), background));
    lblMarkTime.setParent(&lblMarkBg);
    lblMarkTime.resize(40, 12);
    lblMarkTime.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMarkTime.setStyleSheet(timeStyle(QStringLiteral("border:0px solid red"), background));
    setupButton(&btnMarkDel, &lblMarkBg, QStringLiteral("删除"), 20, 20);
    btnMarkDel.setStyleSheet(buttonStyle(QStringLiteral("delete")));
    setupButton(&btnMarkEdit, &lblMarkBg, QStringLiteral("编辑"), 20, 20);
    btnMarkEdit.setStyleSheet(buttonStyle(QStringLiteral("edit")));
    setupButton(&btnMarkDone, &lblMarkBg, QString(), 40, 24);
    btnMarkDone.setStyleSheet(QStringLiteral(
        "border:1px solid #f74944;border-radius:2px;color:#ffffff;background:#f74944;"));
    markDesc.setParent(&lblMarkBg);
    markDesc.setAcceptRichText(false);
    markDesc.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    markDesc.setEnabled(false);
    markDesc.setStyleSheet(QStringLiteral("border:0px;border-radius:4px;font:12px Microsoft "
                                          "YaHei;color:#333333;background:%1;")
                               .arg(background));
    connect(&btnMarkEdit, &QPushButton::clicked, this, &MarkItem::OnEdit);
    connect(&btnMarkDone, &QPushButton::clicked, this, &MarkItem::OnDone);
    connect(&btnMarkDel, &QPushButton::clicked, this, &MarkItem::OnDelete);
    connect(&markDesc, &QTextEdit::textChanged, this, &MarkItem::LimitTextHeight);
    // A row starts hidden, since it has no geometry yet; RefreshUI shows it after laying it out.
    hide();
}

// The children are members: they leave the background label before it goes.
MarkItem::~MarkItem() = default;

void MarkItem::SetMark(const QString& uuid, const QString& text, int offsetSeconds)
{
    btnMarkDone.setText(QStringLiteral("完成"));
    strUuid = uuid;
    SetText(text);
    // Minutes do not roll over into hours: 125 seconds give 02:05, 3725 give 62:05.
    lblMarkTime.setText(QString::asprintf("%02d:%02d", offsetSeconds / 60, offsetSeconds % 60));
}

void MarkItem::SetText(const QString& text)
{
    // strMarkDesc and the editor start out equal; typing changes only the editor, and OnDone
    // copies its text back.
    strMarkDesc = text;
    markDesc.setPlainText(text);
}

void MarkItem::RefreshUI(MarkList* list)
{
    if (!list)
        return;
    // Kept for OnEdit and OnDone, which have no other way to the list.
    pList = list;
    const int width = MarkList::RowWidth();
    // A status outside the three keeps the previous layout, but the row is still shown.
    switch (markStatus) {
    case StatusRead:
        DrawItem4ModeRead(width);
        break;
    case StatusModify:
        DrawItem4ModeModify(width);
        break;
    case StatusHint:
        DrawItem4ModeDesc(width);
        break;
    default:
        break;
    }
    show();
}

void MarkItem::DrawItem4ModeRead(int width)
{
    const QString grey = QString::fromLatin1(kReadGrey);
    setGeometry(0, 0, width, kReadHeight);
    lblMarkBg.setGeometry(0, 0, width, kReadHeight);
    lblMarkBg.setStyleSheet(bgStyle(QStringLiteral("border:0px"), grey));
    lblMarkTime.setStyleSheet(timeStyle(QStringLiteral("border:0px solid red"), grey));
    lblMarkTime.move(10, 12);
    lblMarkTime.show();
    btnMarkEdit.move(width - (btnMarkEdit.width() + 20), 7);
    btnMarkEdit.show();
    // Placed from the right edge, 10 pixels left of the edit button: at width 300 edit starts at
    // 260 and delete at 230.
    btnMarkDel.move(width - (btnMarkEdit.width() + btnMarkDel.width() + 30), 7);
    btnMarkDel.show();
    btnMarkDone.hide();
    markDesc.setEnabled(false);
    markDesc.setAlignment(Qt::AlignLeft);
    markDesc.setStyleSheet(editorStyle(grey));
    // The text begins below the buttons, at 20 + 20 = 40, and takes the remaining 80 - 20 - 20 =
    // 40 pixels.
    markDesc.setGeometry(kSpacing, btnMarkEdit.height() + 20, width - 2 * kSpacing,
        kReadHeight - btnMarkEdit.height() - 20);
    markDesc.show();
}

// The time label is only restyled here: it keeps the position and visibility the previous layout
// gave it.
void MarkItem::DrawItem4ModeModify(int width)
{
    const QString background = QString::fromLatin1(kMarkBackground);
    setGeometry(0, 0, width, kModifyHeight);
    lblMarkBg.setGeometry(0, 0, width, kModifyHeight);
    lblMarkBg.setStyleSheet(bgStyle(QStringLiteral("border:0px solid blue"), background));
    lblMarkTime.setStyleSheet(timeStyle(QStringLiteral("border:0px"), background));
    btnMarkEdit.hide();
    btnMarkDel.hide();
    btnMarkDone.move(width - (btnMarkDone.width() + 20), 6);
    btnMarkDone.show();
    markDesc.setEnabled(true);
    markDesc.setStyleSheet(editorStyle(background));
    // From 40 down, 120 - 20 - 16 - 10 = 74 pixels high, which leaves 6 free at the bottom.
    // LimitTextHeight measures against this height.
    markDesc.setGeometry(0, btnMarkEdit.height() + 20, width - 2 * kSpacing,
        kModifyHeight - btnMarkEdit.height() - 2 * kSpacing - 10);
    markDesc.setAlignment(Qt::AlignLeft);
    // Runs at each refresh in this mode, so a refresh during editing takes the focus again and
    // moves the cursor to the end.
    markDesc.setFocus();
    markDesc.moveCursor(QTextCursor::End);
    markDesc.show();
}

void MarkItem::DrawItem4ModeDesc(int width)
{
    const QString background = QString::fromLatin1(kMarkBackground);
    setGeometry(0, 0, width, kReadHeight);
    lblMarkBg.setGeometry(0, 0, width, kReadHeight);
    lblMarkBg.setStyleSheet(bgStyle(QStringLiteral("border:0px solid blue"), background));
    lblMarkTime.setStyleSheet(
        timeStyle(QStringLiteral("border:0px solid red"), QString::fromLatin1(kReadGrey)));
    lblMarkTime.move(10, 12);
    lblMarkTime.hide();
    btnMarkEdit.hide();
    btnMarkDel.hide();
    btnMarkDone.hide();
    markDesc.setEnabled(false);
    markDesc.setAlignment(Qt::AlignLeft);
    markDesc.setStyleSheet(QStringLiteral("border:0px solid red;border-radius:4px;font:13px "
                                          "Microsoft YaHei;color:#999999;background:%1;")
                               .arg(background));
    markDesc.setGeometry(0, 10, width, kReadHeight - 20);
    markDesc.show();
}

void MarkItem::OnEdit()
{
    // The status changes before the refresh because MarkList::SizeRow reads it to choose the
    // taller entry.
    markStatus = StatusModify;
    if (pList)
        pList->RefreshUI();
}

// The new text travels with the request; the data layer keeps the record
// and puts the accepted text back if the service refuses the edit.
void MarkItem::OnDone()
{
    // Set before the refresh, so that the entry shrinks back to 80 and the editor is disabled
    // again.
    markStatus = StatusRead;
    strMarkDesc = markDesc.toPlainText();
    if (pList)
        pList->RefreshUI();
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->UserEditMark(strUuid, strMarkDesc);
}

void MarkItem::OnDelete()
{
    // The row stays in place here; MarkList::DelMarkItem is what removes it, by the same id.
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->UserDelMark(strUuid);
}

// A text taller than the editor and one line is cut from the cursor
// backwards until it fits; the cutting itself must not call this again.
void MarkItem::LimitTextHeight()
{
    const QFontMetrics metrics(font());
    // In modify mode the editor is 74 high, so with a font of 16 pixels (ascent plus descent)
    // cutting starts once the document reaches 90.
    const qreal limit = markDesc.height() + metrics.ascent() + metrics.descent();
    const QSignalBlocker blocker(&markDesc);
    QTextCursor cursor = markDesc.textCursor();
    // At position 0 nothing is left to delete before the cursor; without that check a text too
    // tall after the cursor would loop forever.
    while (markDesc.document()->size().height() >= limit && cursor.position() > 0) {
        qDebug() << "reach the end, and hasWritenSize.height:"
                 << markDesc.document()->size().height() << "markDesc.height," << markDesc.height();
        cursor.deletePreviousChar();
    }
    // textCursor() gave a copy, so the editor's own cursor is set from it after the cutting.
    markDesc.setTextCursor(cursor);
}
