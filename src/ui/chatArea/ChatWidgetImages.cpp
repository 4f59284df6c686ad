// The chat pane's pictures: sending pasted, picked and captured pictures,
// showing received ones from the cache, and the course error report.
#include "ui/chatArea/ChatWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/CourseReport.h"
#include "core/DownldManager.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/WebLink.h"
#include "data/DataManager.h"
#include "data/chatImageStruct.h"
#include "platform/ScreenShot.h"
#include "ui/chatArea/ChatIntake.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatMessage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

namespace {

constexpr int kImagesChatRight = 16;
const QSize kDefaultImageSize(70, 52);

} // namespace

void ChatWidget::sendImage(const QPixmap& pixmap)
{
    const ProfileSettings* settings = Nexus::GetSettings();
    const QString folder
        = (settings ? QString(settings->m_strDataPath) : QString()) + QStringLiteral("chatImage/");
    QDir().mkpath(folder);
    const QString path
        = QStringLiteral("%1Image_%2.png")
              .arg(folder,
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss.zzz")));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        QMessageBox::warning(this,
            tr("Failed to open temporary file", "Temporary file for screenshot"),
            tr(" wasn't able to save the screenshot"), QMessageBox::Ok);
        return;
    }
    pixmap.save(&file, "PNG");
    file.close();
    SendPicture(path);
}

void ChatWidget::OnUploadChatImage(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "OnUploadChatImage， Unable to open and fileName" << path;
        return;
    }
    const bool sequential = file.isSequential();
    file.close();
    if (sequential) {
        qDebug() << "OnUploadChatImage， ou're trying to send a sequential file, which is not "
                    "going to work!";
        return;
    }
    SendPicture(path);
}

// Shown with its indicator after what peers sent before it, which stops
// when the upload names it. The upload starts at once.
void ChatWidget::SendPicture(const QString& path)
{
    QSize size = GetAdjustImageSize(path);
    if (size == QSize(0, 0))
        size = kDefaultImageSize;
    m_intake->deliver([this, path, size] { ShowImageMessage(path, QString(), size, true, true); });
    DataManager* dataManager = Nexus::GetDataManager();
    DownldManager* downloads = Nexus::GetDownldManager();
    if (!dataManager || !downloads)
        return;
    connect(downloads, &DownldManager::UploadImageSuccess, this, &ChatWidget::UploadImageSuccess,
        Qt::UniqueConnection);
    connect(downloads, &DownldManager::UploadImageFailed, this, &ChatWidget::OnUploadImageFailed,
        Qt::UniqueConnection);
    emit downloads->ChatImageUpload(path, dataManager->m_strRoomId, dataManager->m_dwUserId);
}

QStringList ChatWidget::PickImages() const
{
    if (m_fnPickImages)
        return m_fnPickImages();
    return QFileDialog::getOpenFileNames(nullptr, tr("发送一个图片"), QDir::homePath());
}

void ChatWidget::onAttachClicked()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !(dataManager->Permission() & kImagesChatRight)) {
        ShowNotice(NoticeNoChatRight);
        return;
    }
    for (const QString& path : PickImages())
        OnUploadChatImage(path);
}

void ChatWidget::onScreenshotClicked()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !(dataManager->Permission() & kImagesChatRight)) {
        ShowNotice(NoticeNoChatRight);
        return;
    }
    OpenScreenShot(5, 0);
}

void ChatWidget::OnShowChatImageMsg(const QVariant& variant)
{
    const chatImageStruct image = variant.value<chatImageStruct>();
    // Every picture of the room carries its time (the data layer drops live
    // ones without): the clock's time would put a picture from the history
    // above the older messages that follow it.
    AddTimeLineOfRoomMessage(image.m_dwTimestamp, true);
    insertChatMessage(
        ChatMessage::CreateSenderLine(image.m_strOperatorUserName, 1, IsOwnSender(image.m_dwUid)));
    insertChatMessage(ChatMessage::CreateImageMessage(image));
    // The row shows the thumbnail; the full-size file is fetched when the
    // picture is opened (a peer's uploads would otherwise fill every
    // client's disk and link, wanted or not).
    FetchImage(image.m_strSlideUrl, image.m_strImageId, DownloadTypeChatThumbnail);
}

// A picture already in the cache is not fetched again. The address is the
// sender's: anything but a web address (a local file, data:, ftp:) fails
// at once, as a picture that cannot be fetched.
void ChatWidget::FetchImage(const QString& url, const QString& imageId, int type)
{
    const QString path = ChatMessage::CachedImagePath(url);
    if (path.isEmpty()) {
        qDebug() << "in OnShowChatImageMsg, the picture's address names no file:" << url;
        return;
    }
    if (!WebLink::IsWebAddress(QUrl(url))) {
        qWarning() << "in OnShowChatImageMsg, not a web address, not fetched:" << url;
        emit Nexus::Instance()->DownloadFailed(type, imageId);
        return;
    }
    if (QFile::exists(path)) {
        emit Nexus::Instance()->DownloadFinish(type, imageId);
        return;
    }
    if (DownldManager* downloads = Nexus::GetDownldManager()) {
        DownloadElem elem;
        elem.url = url;
        elem.relatePath = ChatMessage::CacheFolder();
        elem.key = imageId;
        elem.type = type;
        emit downloads->download(elem);
    }
}

// The upload's answer may come while the picture's row still waits in the
// intake: it follows the row there.
void ChatWidget::OnUploadImageSuccess(const QString& fileName, const QString& imageId)
{
    m_intake->deliver([this, fileName, imageId] { m_chatLog->OnUploadSuccess(fileName, imageId); });
}

// A failed upload must not look as if it were still going.
void ChatWidget::OnUploadImageFailed(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    m_intake->deliver([this, fileName] { m_chatLog->OnUploadFailed(fileName); });
}

void ChatWidget::OnDownloadImageSuccess(int type, const QString& imageId)
{
    m_chatLog->OnDownloadSuccess(type, imageId);
}

void ChatWidget::OnDownloadImageFailed(int type, const QString& imageId)
{
    m_chatLog->OnDownloadFailed(type, imageId);
}

void ChatWidget::OnCourseReport(const QString& text)
{
    if (text.isEmpty()) {
        qDebug() << "in OnCourseReport not select any file.";
        return;
    }
    const CourseReport::Report report = CourseReport::Parse(text);
    const ProfileSettings* settings = Nexus::GetSettings();
    const DataManager* dataManager = Nexus::GetDataManager();
    QString url = settings ? QString(settings->m_strCoursewareErrorReportUrl) : QString();
    if (url.isEmpty() && settings)
        url = CourseReport::DefaultUrl(settings->m_strAppServerUrl);
    const QString roomId = dataManager ? QString(dataManager->m_strRoomId) : QString();
    const int userId = dataManager ? int(dataManager->m_dwUserId) : 0;
    ShowNotice(NoticeUploadStarted);
    switch (CourseReport::Post(url, report, roomId, userId)) {
    case CourseReport::Outcome::Failed:
        ShowNotice(NoticeReportFailed);
        break;
    case CourseReport::Outcome::Arrived:
        ShowNotice(NoticeReportSent);
        break;
    case CourseReport::Outcome::Unjudged:
        break;
    }
}
