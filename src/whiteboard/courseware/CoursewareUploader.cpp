/*
 * Takes the files a user picks through one upload and turns the answer into placeholder rows of
 * the page list. Run drives the steps in order: pick, check that the files can be read, post and
 * wait, parse the reply, add rows, show a notice. The wait runs a nested event loop, so the lesson
 * can be left or the list destroyed before the reply comes. The list's m_dwUploadPhase and a
 * guarded pointer to the list tell the later steps about that.
 */
#include "whiteboard/courseware/CoursewareUploader.h"

#include "app/Nexus.h"
#include "core/AutoTimeOutEventLoop.h"
#include "core/LogRedaction.h"
#include "core/MultipartBody.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/TrustedCertificates.h"
#include "data/DataManager.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "whiteboard/courseware/PresentationList.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/RoundProgressBar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QNetworkAccessManager>
#include <QPointer>

CoursewareUploader::CoursewareUploader(PresentationList& list)
    : m_list(list)
{ }

void CoursewareUploader::Run()
{
    const QStringList paths = ChooseFiles();
    qDebug() << "in uploadCourse, _pathList:" << paths;
    if (paths.isEmpty()) {
        qDebug() << "in uploadCourse not select any file.";
        return;
    }
    // One file that cannot be read stops the whole batch before anything is sent.
    if (!CoursewareUpload::FirstUnreadable(paths).isEmpty()) {
        Notice(NoticeUploadFailed);
        return;
    }
    // The first file alone sets the kind, which then picks the address, the way the reply is
    // parsed and whether rows are added.
    const CoursewareUpload::Kind kind = CoursewareUpload::KindOf(paths.first());
    QPointer<PresentationList> list(&m_list);
    QByteArray body;
    const bool sent = Post(paths, kind, &body);
    // The event loop inside Post can also run the list's destruction. The steps below use m_list
    // again, so a list that is gone ends the run here, without a notice.
    if (!list)
        return;
    if (!sent) {
        Notice(NoticeUploadFailed);
        return;
    }
    // An answer that cannot be read names no page: the upload has failed
    // as surely as one the service refused.
    const CoursewareUpload::Reply reply = CoursewareUpload::ParseReply(body, kind);
    if (reply.outcome != CoursewareUpload::Reply::Accepted) {
        if (reply.outcome == CoursewareUpload::Reply::Unreadable)
            qWarning() << "in uploadCourse, the reply is not a JSON object:" << body.left(200);
        Notice(NoticeUploadFailed);
        return;
    }
    if (kind == CoursewareUpload::KindPages)
        AddPlaceholders(reply.ids);
    Notice(NoticeUploadDone);
}

QStringList CoursewareUploader::ChooseFiles() const
{
    QFileDialog dialog(&m_list, QCoreApplication::translate("PresentationList", "请选择上传文件"),
        QString(), QCoreApplication::translate("PresentationList", "文件(*.jpg *.jpeg *.png )"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("uploadCourseDialog"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

bool CoursewareUploader::Post(
    const QStringList& paths, CoursewareUpload::Kind kind, QByteArray* reply)
{
    const DataManager* data = m_list.Data();
    const ProfileSettings* settings = Nexus::GetSettings();
    if (!data || !settings) {
        qDebug() << "in uploadCourse, no lesson to upload to";
        return false;
    }
    const QUrl url(CoursewareUpload::Address(kind, *settings));
    MultipartBody body;
    CoursewareUpload::FillBody(body, paths, data->m_strRoomId, data->m_dwUserId);
    QNetworkAccessManager manager;
    WatchCertificateErrors(manager);
    QNetworkRequest request(url);
    // A multipart receiver splits the body at the boundary named in this header, so header and
    // bytes must come from the same body object.
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.ContentType());
    Notice(NoticeUploadStarted);
    AutoTimeOutEventLoop loop(manager.post(request, body.Bytes()));
    // Set before the loop starts: OnUploadProgress drops reports in any other phase, and an
    // OnCleanUp during the wait sets it back to 0, which AddPlaceholders checks.
    m_list.m_dwUploadPhase = 2;
    loop.exec();
    // An empty answer counts as a failure even without a network error, so reply is written only
    // when there is something to parse.
    if (loop.error() != 0 || loop.m_body.isEmpty()) {
        qDebug() << "[DataManager]UploadCourse failed! err:" << loop.error()
                 << Redacted(loop.errorString(), url) << loop.m_body;
        return false;
    }
    *reply = loop.m_body;
    return true;
}

// The rows wait for the room's announcement of the converted pages; a
// reply that comes after the lesson was left adds nothing.
void CoursewareUploader::AddPlaceholders(const QStringList& presentationIds)
{
    if (!m_list.m_pArea || m_list.m_dwUploadPhase != 2) {
        qDebug() << "in uploadCourse, the lesson was left before the reply";
        return;
    }
    for (const QString& presentationId : presentationIds) {
        auto* item = new PresentationItem(&m_list);
        item->m_strHeadPath = PresentationItem::kUploadPlaceholder;
        item->m_strPresentationId = presentationId;
        item->m_dwPageNum = m_list.Items().size() + 1;
        item->m_pOwnerList = &m_list;
        m_list.AddPresentationItem(item);
        item->UpdateUI(&m_list);
        // Created after the row's own UpdateUI, so the ring gets its size and place from the
        // list's UpdateUI below the loop.
        item->m_pProgressBar = new RoundProgressBar(item->Thumbnail());
    }
    m_list.UpdateUI(m_list.m_dwTop, m_list.m_pArea);
}

void CoursewareUploader::Notice(int code)
{
    Nexus::Instance()->OnShowNotice(code);
}
