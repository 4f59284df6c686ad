#include "ui/chatArea/ChatWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/NoticeCodes.h"
#include "core/PeerText.h"
#include "data/DataManager.h"
#include "platform/ScreenShot.h"
#include "ui/chatArea/ChatIntake.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatMessage.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/EmojiCatalog.h"
#include "ui/chatArea/EmojiWidget.h"
#include "ui/chatArea/MarkItem.h"
#include "ui/chatArea/MarkList.h"
#include "widgets/FormPlacement.h"
#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kChatRight = 16;
constexpr int kTimeLineGap = 60; // seconds between messages that earn a new time line
const QSize kEmojiSize(36, 36);
const char kBackground[] = "#FAFBFC";

} // namespace

ChatWidget::ChatWidget(QWidget* parent)
    : GenericChatForm(parent)
    , m_intake(new ChatIntake(this))
{
    setMouseTracking(true);
    m_inputEdit->installEventFilter(this);
    m_chatLog->installEventFilter(this);
    // What peers send goes through the intake, in order, a few milliseconds
    // of it a turn.
    connect(this, &ChatWidget::ShowChatMsg, this,
        [this](const QString& name, const QString& content, int timestamp, int senderId) {
            m_intake->deliver([=] { OnShowChatMsg(name, content, timestamp, senderId); });
        });
    connect(this, &ChatWidget::DirectShowChatMsg, this,
        [this](const QString& name, const QString& content, int timestamp, int senderId) {
            m_intake->deliver([=] { OnDirectShowChatMsg(name, content, timestamp, senderId); });
        });
    connect(this, &ChatWidget::ShowChatSystemMsg, this,
        [this](const QString& name, const QString& content, int timestamp, int senderId) {
            m_intake->deliver([=] { OnShowChatSystemMsg(name, content, timestamp, senderId); });
        });
    connect(this, &ChatWidget::ShowChatImageMsg, this, [this](const QVariant& image) {
        m_intake->deliver([=] { OnShowChatImageMsg(image); });
    });
    connect(this, &ChatWidget::UploadImageSuccess, this, &ChatWidget::OnUploadImageSuccess);
    connect(this, &ChatWidget::MsgInitFlagChanged, this, &ChatWidget::OnMsgInitFlagChanged);
    connect(this, &ChatWidget::DragScrollBarToEnd, this, &ChatWidget::OnDragScrollBarToEnd);
    connect(m_inputEdit, &ChatTextEdit::pasteImage, this, &ChatWidget::sendImage);
}

// The content widget may sit in the right column or in the tab widget:
// it is taken back so that it goes with the pane.
ChatWidget::~ChatWidget()
{
    DestoryScreenShot();
    contentWidget->setParent(this);
    delete m_pEmojiWidget;
}

bool ChatWidget::HasChatRight() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && (dataManager->Permission() & kChatRight);
}

QString ChatWidget::OwnName() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? QString(dataManager->m_strUserName) : QString();
}

int ChatWidget::OwnId() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? int(dataManager->m_dwUserId) : 0;
}

void ChatWidget::ShowNotice(int code) const
{
    Nexus::Instance()->OnShowNotice(code);
}

void ChatWidget::UpdateUI(int top, QWidget* parent)
{
    m_pParentWidget = parent;
    m_dwTopPos = top;
    AdoptChild(this, parent);
    resize(parent->width(), parent->height() - top - 1);
    move(0, top);
    CreateTabWidgetByRole();
    if (!m_tabWidget) {
        AdoptChild(contentWidget, parent);
        contentWidget->resize(size());
        contentWidget->move(0, top);
    }
    m_chatLog->show();
    contentWidget->show();
    show();
    m_chatLog->verticalScrollBar()->hide();
    UpdateCSS4BtnLike();
    if (!m_pEmojiWidget) {
        m_pEmojiWidget = new EmojiWidget(this);
        // Hidden until its button is pressed: a child not hidden on purpose
        // would show with the pane, an empty box over the first tab.
        m_pEmojiWidget->hide();
    }
}

void ChatWidget::CreateTabWidgetByRole()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager)
        return;
    if (dataManager->m_dwUserRole <= RoleTeacher) {
        DestroyTabWidgetByRole();
        return;
    }
    if (m_tabWidget)
        updateCSS4TabWidget();
    else
        createTabWidget();
    m_markList->RefreshUI();
}

void ChatWidget::DestroyTabWidgetByRole()
{
    delete m_markList;
    m_markList = nullptr;
    if (!m_tabWidget)
        return;
    QWidget* rightArea = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::RightArea));
    contentWidget->setParent(rightArea ? rightArea : m_pParentWidget);
    if (QWidget* column = contentWidget->parentWidget()) {
        contentWidget->resize(column->width(), column->height() - m_dwTopPos);
        contentWidget->move(0, m_dwTopPos);
    }
    contentWidget->show();
    m_tabWidget->clear();
    delete m_tabWidget;
    m_tabWidget = nullptr;
}

void ChatWidget::OnUserLogin()
{
    qDebug() << "into ChatWidget::OnUserLogin";
    CreateTabWidgetByRole();
}

void ChatWidget::UpdateUIByPermission(int permission)
{
    if (permission & kChatRight) {
        m_inputEdit->setCursor(Qt::ArrowCursor);
        m_inputEdit->viewport()->unsetCursor();
        m_inputEdit->clear();
        m_inputEdit->setEnabled(true);
        OnMsgInitFlagChanged(m_dwMsgInitFlag);
        m_inputEdit->setCursor(Qt::ArrowCursor);
        return;
    }
    m_inputEdit->setCursor(Qt::ForbiddenCursor);
    m_inputEdit->setStyleSheet(QStringLiteral("font:15px;margin:4px;color:#999999;border:0px "
                                              "solid rgb(226,226,226);background:#f2f2f2;"));
    m_inputEdit->setPlainText(QStringLiteral("您没有聊天权限"));
    m_inputEdit->setEnabled(false);
    m_inputEdit->viewport()->setCursor(Qt::ForbiddenCursor);
    m_inputEdit->setCursor(Qt::ForbiddenCursor);
}

void ChatWidget::OnMsgInitFlagChanged(int flag)
{
    if (flag == 1) {
        m_inputEdit->setStyleSheet(
            QStringLiteral("QTextEdit{background-color:%1;selection-background-color: #ffffff;"
                           "color:#aaaaaa;border:0px solid rgb(226,226,226);}")
                .arg(QLatin1String(kBackground)));
        m_inputEdit->setPlaceholderText(QStringLiteral("说点什么吧~"));
        contentWidget->setStyleSheet(
            QStringLiteral("#contentWidget{border:0px solid green;background-color:%1;}")
                .arg(QLatin1String(kBackground)));
    } else if (flag == 2) {
        m_inputEdit->setStyleSheet(
            QStringLiteral("QTextEdit{background-color: #ffffff;selection-background-color: "
                           "#ffffff;color:#333333;border:0px solid rgb(226,226,226);}"));
        m_inputEdit->setPlainText(QString());
        // The hint is no typed text: it goes while the user types.
        m_inputEdit->setPlaceholderText(QString());
        contentWidget->setStyleSheet(
            QStringLiteral("#contentWidget{border:0px solid green;background-color:#ffffff;}"));
    }
}

bool ChatWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inputEdit && FilterInputEvent(event))
        return true;
    if (watched == m_chatLog)
        FilterLogEvent(event);
    return GenericChatForm::eventFilter(watched, event);
}

// Return sends; Shift+Return goes on to the input as a line break.
bool ChatWidget::FilterInputEvent(QEvent* event)
{
    if (event->type() == QEvent::FocusOut && m_inputEdit->toPlainText().isEmpty()) {
        m_dwMsgInitFlag = 1;
        emit MsgInitFlagChanged(1);
    } else if (event->type() == QEvent::FocusIn && m_dwMsgInitFlag == 1) {
        m_dwMsgInitFlag = 2;
        emit MsgInitFlagChanged(2);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier))
            onSendTriggered();
    }
    return false;
}

// The log's scroll bar shows only while the mouse is over the log.
void ChatWidget::FilterLogEvent(QEvent* event)
{
    QScrollBar* bar = m_chatLog->verticalScrollBar();
    if (event->type() == QEvent::Enter && bar->isHidden())
        bar->show();
    else if (event->type() == QEvent::Leave && !bar->isHidden())
        bar->hide();
}

// Nothing blank is sent; any other text goes as typed.
void ChatWidget::onSendTriggered()
{
    if (!HasChatRight())
        return;
    const QString text = m_inputEdit->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    // After what peers sent before it.
    m_intake->deliver([this, text] {
        ShowTextMessage(text, OwnName(), 0, OwnId());
        OnDragScrollBarToEnd();
    });
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->SendChatMsg(text);
    m_inputEdit->SetLastMessage(text);
    m_inputEdit->clear();
    m_inputEdit->setFocus();
}

void ChatWidget::insertChatMessage(const std::shared_ptr<ChatMessage>& message)
{
    GenericChatForm::insertChatMessage(message);
}

// An emptied log starts its time lines afresh: the messages that fill it
// again (the history after a renewed connection or a new entry) may lie
// within a minute of the last line, which is no longer shown.
void ChatWidget::clearChatArea(bool keep)
{
    GenericChatForm::clearChatArea(keep);
    m_intake->clear();
    m_dwLastTimeLine = 0;
}

// A stamped message gets a line when it is more than a minute after the
// last line, or before it (the difference wraps); an unstamped one when
// now is more than a minute away from the last line.
void ChatWidget::AddTimeLineIfDue(uint timestamp)
{
    if (timestamp != 0) {
        if (quint32(timestamp - m_dwLastTimeLine) > quint32(kTimeLineGap)) {
            AddTimeLine(QDateTime::fromSecsSinceEpoch(timestamp));
            m_dwLastTimeLine = timestamp;
        }
        return;
    }
    const QDateTime now = m_fnNow();
    const qint64 seconds = now.toSecsSinceEpoch();
    if (std::llabs(seconds - qint64(m_dwLastTimeLine)) > kTimeLineGap) {
        AddTimeLine(now);
        m_dwLastTimeLine = quint32(seconds);
    }
}

void ChatWidget::AddTimeLine(const QDateTime& time)
{
    insertChatMessage(
        ChatMessage::CreateTimeLine(time.toLocalTime().toString(QStringLiteral("hh:mm:ss"))));
}

void ChatWidget::ShowTextMessage(
    const QString& content, const QString& name, uint timestamp, int senderId)
{
    if (content.isEmpty())
        return;
    AddTimeLineIfDue(timestamp);
    InsertTextRows(content, name, IsOwnSender(senderId));
}

void ChatWidget::InsertTextRows(const QString& content, const QString& name, bool own)
{
    insertChatMessage(ChatMessage::CreateSenderLine(name, 0, own));
    insertChatMessage(ChatMessage::CreateTextMessage(content, own));
}

// Texts and pictures alike are the user's own by the writer's id, which
// every message carries (the history's too); a like notice names none but
// its liker, and the data layer gives it the own id only when it follows
// the service's acceptance of the own like. Two participants may share a
// name, and a name may be written to look like the teacher's.
bool ChatWidget::IsOwnSender(int senderId)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && senderId != 0 && senderId == int(dataManager->m_dwUserId);
}

// A message of the room takes the time line its own time asks for. One
// from the history that has no time of its own stays under the line before
// it: the clock's time would put this moment above older messages.
void ChatWidget::AddTimeLineOfRoomMessage(int timestamp, bool fromHistory)
{
    if (timestamp != 0 || !fromHistory)
        AddTimeLineIfDue(uint(timestamp));
}

// A like notice: the service's text holds what the liker wrote, so it is
// escaped like every peer text before it is shown as markup.
void ChatWidget::OnShowChatSystemMsg(
    const QString& name, const QString& content, int timestamp, int senderId)
{
    if (content.isEmpty())
        return;
    AddTimeLineIfDue(uint(timestamp));
    const bool own = IsOwnSender(senderId);
    insertChatMessage(ChatMessage::CreateSenderLine(name, 0, own));
    insertChatMessage(ChatMessage::CreateRichTextMessage(content.toHtmlEscaped(), own));
}

void ChatWidget::OnShowChatMsg(
    const QString& name, const QString& content, int timestamp, int senderId)
{
    ShowRoomMessage(name, content, timestamp, senderId, true);
}

void ChatWidget::OnDirectShowChatMsg(
    const QString& name, const QString& content, int timestamp, int senderId)
{
    ShowRoomMessage(name, content, timestamp, senderId, false);
    OnDragScrollBarToEnd();
}

// A text that is exactly an emoji's code shows that emoji.
void ChatWidget::ShowRoomMessage(
    const QString& name, const QString& content, int timestamp, int senderId, bool fromHistory)
{
    if (content.isEmpty())
        return;
    AddTimeLineOfRoomMessage(timestamp, fromHistory);
    const QString emoji = EmojiCatalog::PathOfCode(content);
    if (emoji.isEmpty())
        InsertTextRows(content, name, IsOwnSender(senderId));
    else
        InsertImageRows(emoji, name, kEmojiSize, false, IsOwnSender(senderId));
}

void ChatWidget::ShowImageMessage(
    const QString& path, const QString& name, const QSize& size, bool uploading, bool isSelf)
{
    if (path.isEmpty())
        return;
    AddTimeLineIfDue(0);
    InsertImageRows(path, name, size, uploading, isSelf);
}

void ChatWidget::InsertImageRows(
    const QString& path, const QString& name, const QSize& size, bool uploading, bool isSelf)
{
    insertChatMessage(ChatMessage::CreateSenderLine(isSelf ? OwnName() : name, 1, isSelf));
    insertChatMessage(
        ChatMessage::CreateUploadImageMessage(path, QString(), size, uploading, isSelf));
}

// The header tells the size: the picture itself is read later, off the
// GUI thread, at the size shown.
QSize ChatWidget::GetAdjustImageSize(const QString& path)
{
    const QSize size = PixmapPaint::DecodeSize(path, QSize());
    if (size.isEmpty())
        return QSize(0, 0);
    return GetAdjustImageSize(size.width(), size.height());
}

// A side of no length, a negative one or one longer than any picture has
// no proportion to keep: (0, 0) sends the callers to their default size. A
// peer names the size of its thumbnail, so the arithmetic must hold for any
// number, and a row no taller than kMaxShownHeight.
QSize ChatWidget::GetAdjustImageSize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return QSize(0, 0);
    QSize shown(width, height);
    if (width >= 100) {
        const qint64 newHeight = qint64(height) * 100 / width;
        shown = QSize(int(qint64(width) * newHeight / height), int(newHeight));
    }
    shown.setHeight(std::min(shown.height(), kMaxShownHeight));
    return shown;
}

void ChatWidget::onEmoteButtonClicked()
{
    if (!m_pParentWidget || !m_pEmojiWidget)
        return;
    if (!HasChatRight()) {
        ShowNotice(NoticeNoChatRight);
        return;
    }
    if (m_dwEmojiShowType == 0) {
        if (QWidget* window = Nexus::GetMainWindow())
            m_pEmojiWidget->setParent(window);
        m_pEmojiWidget->resize(180, 210);
        m_pEmojiWidget->InitStyle();
        m_pEmojiWidget->FillEmojiTable();
    } else if (!m_pEmojiWidget->isHidden()) {
        m_pEmojiWidget->hide();
        m_pEmojiWidget->lower();
        m_dwEmojiShowType = 2;
        return;
    }
    PlaceEmojiWidget();
    m_pEmojiWidget->show();
    m_pEmojiWidget->raise();
    m_dwEmojiShowType = 1;
}

// Centred on the emoji button's left edge, just above it.
void ChatWidget::PlaceEmojiWidget()
{
    const QWidget* window = m_pEmojiWidget->parentWidget();
    const QPoint button = emoteButton->mapToGlobal(QPoint(0, 0));
    const QPoint origin = window ? window->mapToGlobal(QPoint(0, 0)) : QPoint();
    m_pEmojiWidget->move(button.x() - origin.x() - m_pEmojiWidget->width() / 2,
        button.y() - origin.y() - m_pEmojiWidget->height());
}

// Without the chat right nothing is shown or sent, and the popup stays.
void ChatWidget::SendEmoji(const QString& path)
{
    if (!HasChatRight()) {
        ShowNotice(NoticeNoChatRight);
        return;
    }
    onEmoteButtonClicked();
    // After what peers sent before it, like the own texts.
    m_intake->deliver([this, path] { ShowImageMessage(path, QString(), kEmojiSize, false, true); });
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->SendChatMsg(EmojiCatalog::EmojiCodeFromPath(path));
}

// Rows added in this turn are not placed yet: the log follows them when
// it places them.
void ChatWidget::OnDragScrollBarToEnd()
{
    m_chatLog->scrollToBottom();
}

void ChatWidget::AddMarkRow(const QString& uuid)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    const MarkInfoPtr mark = dataManager ? dataManager->GetMarkItemById(uuid) : MarkInfoPtr();
    if (!mark || m_markList->ItemOf(uuid))
        return;
    auto* row = new MarkItem;
    row->SetMark(mark->m_strUuid, mark->m_strText, mark->m_dwTimeOffset);
    m_markList->AddMarkItem(row);
}

// A mark the list already shows is not shown twice.
void ChatWidget::OnAddNewMarkItem(const QString& uuid)
{
    if (!m_markList || !m_tabWidget)
        return;
    AddMarkRow(uuid);
    m_markList->scrollToBottom();
    m_tabWidget->setCurrentIndex(1);
}

// The list may come again (after a reconnection): rows already shown stay
// single.
void ChatWidget::OnRenderMarkList()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!m_markList || !m_tabWidget || !dataManager)
        return;
    for (const MarkInfoPtr& mark : dataManager->Marks()) {
        if (!mark)
            return;
        AddMarkRow(mark->m_strUuid);
    }
    m_markList->scrollToBottom();
}

void ChatWidget::OnDelMarkItem(const QString& uuid)
{
    if (m_markList && m_tabWidget)
        m_markList->DelMarkItem(uuid);
}

// The service refused an edit: the row shows the text it keeps.
void ChatWidget::OnMarkEditRefused(const QString& uuid)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    MarkItem* row = m_markList ? m_markList->ItemOf(uuid) : nullptr;
    const MarkInfoPtr mark = dataManager ? dataManager->GetMarkItemById(uuid) : MarkInfoPtr();
    if (row && mark)
        row->SetText(mark->m_strText);
}

void ChatWidget::OnCleanUp()
{
    hide();
    clearChatArea(false);
    DestroyTabWidgetByRole();
    m_dwMsgInitFlag = 1;
}
