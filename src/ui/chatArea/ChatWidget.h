#pragma once

#include "ui/chatArea/GenericChatForm.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QVariant>

#include <functional>

class ChatIntake;
class EmojiWidget;
class MarkItem;
class QPixmap;

// The classroom's chat pane in the right column under the video pane: the
// chat form with the tabs by role (students also get their marks), the chat
// right that switches the input on and off, text, emoji, like notices and
// pictures with their time lines, the emoji popup, the picture upload and
// download, and the course error report. GUI thread only: the data layer's
// and the download manager's reports arrive queued.
class ChatWidget : public GenericChatForm
{
    Q_OBJECT

    Q_PROPERTY(int m_dwMsgInitFlag MEMBER m_dwMsgInitFlag)

public:
    explicit ChatWidget(QWidget* parent = nullptr);
    ~ChatWidget() override;

    // Lays the pane out in `parent` (the right column) from `top` down.
    void UpdateUI(int top, QWidget* parent);
    void CreateTabWidgetByRole();
    void DestroyTabWidgetByRole();

    // `senderId` is the writer's user id, 0 when the message names none.
    void ShowTextMessage(
        const QString& content, const QString& name, uint timestamp, int senderId = 0);
    void ShowImageMessage(
        const QString& path, const QString& name, const QSize& size, bool uploading, bool isSelf);
    // An emoji picked in the popup: shown and sent as a message of its own.
    void SendEmoji(const QString& path);
    // Whether a message of the writer `senderId` is the user's own: by the
    // id, as a name may be anyone's.
    static bool IsOwnSender(int senderId);

    // Asks for a received picture's file (thumbnail or full size) unless
    // the cache holds it; either way its arrival (or failure) is reported
    // through the Nexus under the picture's id.
    static void FetchImage(const QString& url, const QString& imageId, int type);

    // The display size of a chat picture: at most 100 wide, in proportion,
    // and at most kMaxShownHeight high; (0, 0) for a picture that cannot be
    // read, has no area or a side longer than kMaxPictureSide.
    static QSize GetAdjustImageSize(const QString& path);
    static QSize GetAdjustImageSize(int width, int height);
    static constexpr int kMaxPictureSide = 100000;
    static constexpr int kMaxShownHeight = 1000;

    // A picture file or a finished screenshot to send.
    void OnUploadChatImage(const QString& path);
    // A course error report from the screenshot tool: the picture's path,
    // optionally followed by "|@=" and the description.
    void OnCourseReport(const QString& report);

    QPointer<EmojiWidget> m_pEmojiWidget;

    // Seams: the clock of the time lines and the picture chooser.
    std::function<QDateTime()> m_fnNow = [] { return QDateTime::currentDateTime(); };
    std::function<QStringList()> m_fnPickImages;

signals:
    void ShowChatMsg(const QString& name, const QString& content, int timestamp, int senderId = 0);
    void DirectShowChatMsg(
        const QString& name, const QString& content, int timestamp, int senderId = 0);
    void ShowChatSystemMsg(
        const QString& name, const QString& content, int timestamp, int senderId = 0);
    void ShowChatImageMsg(const QVariant& image);
    void UploadImageSuccess(const QString& fileName, const QString& imageId);
    void MsgInitFlagChanged(int flag);
    void DragScrollBarToEnd();
    void CleanUp();

public slots:
    void OnUserLogin();
    void UpdateUIByPermission(int permission);
    void OnMsgInitFlagChanged(int flag);
    void onSendTriggered() override;
    void onEmoteButtonClicked() override;
    void onAttachClicked() override;
    void onScreenshotClicked() override;
    void insertChatMessage(const std::shared_ptr<ChatMessage>& message) override;
    void clearChatArea(bool) override;
    void OnShowChatMsg(
        const QString& name, const QString& content, int timestamp, int senderId = 0);
    void OnDirectShowChatMsg(
        const QString& name, const QString& content, int timestamp, int senderId = 0);
    void OnShowChatSystemMsg(
        const QString& name, const QString& content, int timestamp, int senderId = 0);
    void OnShowChatImageMsg(const QVariant& image);
    void OnUploadImageSuccess(const QString& fileName, const QString& imageId);
    void OnDownloadImageSuccess(int type, const QString& imageId);
    void OnDownloadImageFailed(int type, const QString& imageId);
    void sendImage(const QPixmap& pixmap);
    void OnDragScrollBarToEnd();
    void OnAddNewMarkItem(const QString& uuid);
    void OnRenderMarkList();
    void OnDelMarkItem(const QString& uuid);
    void OnMarkEditRefused(const QString& uuid);
    void OnCleanUp();

private slots:
    void OnUploadImageFailed(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasChatRight() const;
    QString OwnName() const;
    int OwnId() const;
    void ShowNotice(int code) const;
    void AddTimeLineIfDue(uint timestamp);
    void AddTimeLineOfRoomMessage(int timestamp, bool fromHistory);
    void ShowRoomMessage(
        const QString& name, const QString& content, int timestamp, int senderId, bool fromHistory);
    void InsertTextRows(const QString& content, const QString& name, bool own);
    void InsertImageRows(
        const QString& path, const QString& name, const QSize& size, bool uploading, bool isSelf);
    void AddTimeLine(const QDateTime& time);
    void PlaceEmojiWidget();
    bool FilterInputEvent(QEvent* event);
    void FilterLogEvent(QEvent* event);
    void AddMarkRow(const QString& uuid);
    void SendPicture(const QString& path);
    QStringList PickImages() const;

    ChatIntake* m_intake;
    QWidget* m_pParentWidget = nullptr;
    int m_dwMsgInitFlag = 1;
    int m_dwEmojiShowType = 0;
    int m_dwTopPos = 0;
    quint32 m_dwLastTimeLine = 0;
};
