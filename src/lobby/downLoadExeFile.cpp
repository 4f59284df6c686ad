/*
 * Fetches a newer client's installer to disk, checks it and hands it to the system. The file name
 * has to be stored with isFileNameEmpty() and the address with SetUrl() before the offer's button
 * is clicked. The click opens a new file in m_pFile and starts the request; httpReadyRead()
 * appends to that file, and httpFinished() ends in a cancel, a renewed offer or OpenInstaller().
 * m_pReply is set only while a request runs, and m_pFile only while the file on disk may still be
 * deleted by DiscardDownload().
 */
#include "lobby/downLoadExeFile.h"

#include "app/Nexus.h"
#include "core/DesktopOpen.h"
#include "core/ProfileSettings.h"
#include "core/SafePaths.h"
#include "core/Timings.h"
#include "core/TrustedCertificates.h"
#include "lobby/InstallerCheck.h"
#include "widgets/PopupShadow.h"
#include "widgets/WindowDragHelper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// arg() replaces both "%1" marks at once, so one image name serves the resting and the hovered
// button.
const char kUpdaterButtonStyle[]
    = "QPushButton{image: url(:resource/update/%1);border:0px;}"
      "QPushButton::hover{image: url(:resource/update/%1);background-color:#efefef;"
      "border:0px solid red;}";

const char kManualUpdate[]
    = "自动更新失败.\n请手动下载安装."
      "\n如果是WIN7或者WIN10的用户，请以关\n理员用户登录，重新启动客户端，实现自动更新！";
const char kCheckFailed[] = "安装包校验失败.\n请重新升级或手动下载安装.";
const char kNotOpened[] = "安装包已下载到:\n%1\n系统未能打开它,请手动打开安装.";

// Without an HTTP answer, as when the host cannot be reached, the attribute is an invalid QVariant
// and this gives 0, which the callers treat like any other status but 200.
int httpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// "name.pkg", else "name (1).pkg", "name (2).pkg", ...: a file the user
// already has in the folder is never replaced.
QString FreePath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    const QFileInfo name(fileName);
    // suffix() is what follows the last dot and completeBaseName() all before it: "setup.tar.gz"
    // becomes "setup.tar (1).gz". A name without a suffix gets no trailing dot.
    const QString suffix = name.suffix();
    const QString base = name.completeBaseName();
    QString candidate = fileName;
    for (int n = 1; QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(n)
            + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return dir.filePath(candidate);
}

// The release notes as lines: "|" separates them and empty pieces are dropped.
QString notesAsLines(const QString& notes)
{
    // "a||b|" gives the two lines "a" and "b".
    return notes.split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

} // namespace

// Built at every start-up, shown only with an update: its own sheet and
// flags come before its form, which they would otherwise style again.
downLoadExeFile::downLoadExeFile(QWidget* parent)
    : QFrame(parent)
{
    new WindowDragHelper(this);
    // Set up before the manager sends its first request, so that no reply goes unwatched.
    WatchCertificateErrors(m_manager);
    setObjectName(QStringLiteral("downLoadExeFile"));
    setStyleSheet(QStringLiteral("#downLoadExeFile{background:rgb(255,255,255);}"));
    setWindowFlags(Qt::FramelessWindowHint);
    // The buttons connected below are created here, so this has to come first.
    SetupForm();
    AddPopupShadow(this);
    connect(m_pButtonOk, &QPushButton::clicked, this, &downLoadExeFile::on_pushButtonOK_clicked);
    connect(m_pBtnClose, &QPushButton::clicked, this, &downLoadExeFile::OnClose);
    connect(m_pBtnMin, &QPushButton::clicked, this, &downLoadExeFile::showMinimized);
}

downLoadExeFile::~downLoadExeFile()
{
    // A client that ends in the middle of a download leaves no partial
    // installer behind.
    if (m_pReply) {
        // The reply belongs to m_manager and outlives this body. Cut off first, it can no longer
        // call httpFinished() or httpReadyRead() on a window that is being destroyed.
        m_pReply->disconnect(this);
        DiscardDownload();
    }
}

// Builds the form at fixed coordinates inside a frame that fills the window. The texts set here
// are placeholders until ShowUpdateInfo(), ShowNote() or the progress replaces them.
void downLoadExeFile::SetupForm()
{
    setWindowTitle(QStringLiteral("纳维课堂 更新"));
    setFixedSize(598, 365);
    m_pDownloadFrame = new QLabel(this);
    m_pDownloadFrame->setObjectName(QStringLiteral("downloadFrame"));
    m_pDownloadFrame->setGeometry(0, 0, 598, 365);
    m_pDownloadFrame->setFrameShape(QFrame::StyledPanel);
    m_pDownloadFrame->setFrameShadow(QFrame::Raised);
    m_pDownloadFrame->setStyleSheet(QStringLiteral("#downloadFrame\n{\nborder:0px;\n}"));

    m_pLabelD = new QLabel(QStringLiteral("纳维课堂更新啦！"), m_pDownloadFrame);
    m_pLabelD->setObjectName(QStringLiteral("labelD"));
    m_pLabelD->setGeometry(50, 35, 231, 27);
    m_pLabelD->setAlignment(Qt::AlignCenter);
    m_pLabelD->setStyleSheet(QStringLiteral("color:#ffffff;\nfont:28px Microsoft YaHei\n"));

    m_pLabelDownload
        = new QLabel(QStringLiteral("整体UI更美观！\n登录可以记住密码了"), m_pDownloadFrame);
    m_pLabelDownload->setObjectName(QStringLiteral("labeldownload"));
    m_pLabelDownload->setGeometry(53, 86, 411, 161);
    m_pLabelDownload->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#ffffff;\nfont:16px Microsoft YaHei"));

    m_pButtonOk = new QPushButton(QStringLiteral("升级体验"), m_pDownloadFrame);
    m_pButtonOk->setObjectName(QStringLiteral("pushButtonOK"));
    m_pButtonOk->setGeometry(219, 282, 160, 48);
    m_pButtonOk->setCursor(Qt::PointingHandCursor);
    m_pButtonOk->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:#f74945;border:1px solid #f74945;border-radius:2px;"
        "color:#ffffff;font:22px Microsoft YaHei;}"
        "QPushButton::hover{background-color:#ff9999;border:1px solid #ff9999;}"));

    m_pBtnMin = new QPushButton(m_pDownloadFrame);
    m_pBtnMin->setObjectName(QStringLiteral("btnMin"));
    m_pBtnMin->setGeometry(510, 10, 31, 23);
    m_pBtnMin->setMinimumSize(13, 13);
    m_pBtnMin->setStyleSheet(QString::fromLatin1(kUpdaterButtonStyle).arg("min.png"));
    m_pBtnClose = new QPushButton(m_pDownloadFrame);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setGeometry(550, 10, 31, 23);
    m_pBtnClose->setMinimumSize(13, 13);
    m_pBtnClose->setStyleSheet(QString::fromLatin1(kUpdaterButtonStyle).arg("close.png"));

    // The bar lies across the button's place (y 310 to 324 inside 282 to 330), so the two take
    // turns: the click hides the button before the bar appears, and ShowNote() hides the bar
    // before OfferAgain() brings the button back.
    m_pProgressBar = new QProgressBar(m_pDownloadFrame);
    m_pProgressBar->setObjectName(QStringLiteral("progressBar"));
    m_pProgressBar->setGeometry(49, 310, 475, 14);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(false);
    m_pProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{border: 1px solid rgb(255,85,77);border-radius: 5px;text-align: center;"
        "font: 18px;background-color: rgba(255,111,105,22);}"
        "QProgressBar::chunk {background-color: #ff554d;}"));
    m_pProgressBar->hide();

    m_pLabelDesc = new QLabel(QStringLiteral("已更新0%..."), m_pDownloadFrame);
    m_pLabelDesc->setObjectName(QStringLiteral("labelDesc"));
    m_pLabelDesc->setGeometry(240, 330, 121, 16);
    m_pLabelDesc->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#666666;\nfont:14px Microsoft YaHei"));
    m_pLabelDesc->hide();
}

// True means a name was found. The result is stored either way, so a URL without a name also
// clears the one kept from an earlier call.
bool downLoadExeFile::isFileNameEmpty(const QUrl& url)
{
    // The name becomes a file in the Downloads folder: it must stay there.
    m_strFileName = FileNameFromUrl(url);
    if (m_strFileName.isEmpty()) {
        qDebug() << "downLoadExeFile::isFileNameEmpty()==judge fileName is empty !";
        return false;
    }
    return true;
}

void downLoadExeFile::SetUrl(const QUrl& url)
{
    m_downloadUrl = url;
}

void downLoadExeFile::ShowUpdateInfo()
{
    qDebug() << "into downLoadExeFile::ShowUpdateInfo";
    // Loaded only when there is an update to show, not at every start-up. The picture is stretched
    // to the frame's 598 by 365 without keeping its proportions.
    m_pDownloadFrame->setPixmap(
        QPixmap(QStringLiteral(":resource/update/background.png"))
            .scaled(m_pDownloadFrame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_pLabelDesc->hide();
    ProfileSettings* settings = Nexus::GetSettings();
    // Without settings the notes are simply empty; the window is still shown.
    m_pLabelDownload->setText(
        notesAsLines(settings ? settings->m_strUpdateMessage.get() : QString()));
    m_pLabelDownload->setStyleSheet(
        QStringLiteral("qproperty-alignment: 'AlignTop | AlignLeft';border:0px;color:#ffffff; "
                       "font:16px Microsoft YaHei"));
    show();
}

void downLoadExeFile::on_pushButtonOK_clicked()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A fresh account may have no Downloads folder yet.
    QDir().mkpath(folder);
    // Chosen anew at each click, so a retry also avoids files that have appeared in the folder
    // since the last attempt.
    m_strTargetPath = FreePath(folder, m_strFileName);
    qDebug() << "create object filename in path:" << m_strTargetPath;
    m_pButtonOk->hide();
    m_pLabelDesc->show();
    m_pFile = new QFile(m_strTargetPath);
    // NewOnly: a file that appeared meanwhile is not overwritten either.
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qWarning() << "downLoadExeFile cannot write" << m_strTargetPath << m_pFile->errorString();
        // Only the file object is deleted, not through DiscardDownload(): that would remove the
        // file at this path, which this window did not create.
        delete m_pFile;
        m_pFile = nullptr;
        OfferAgain(QString::fromUtf8(kManualUpdate));
        return;
    }
    m_pProgressBar->show();
    startDownloadRequest(m_downloadUrl);
}

// Opens no file itself: on_pushButtonOK_clicked() has done so before, and without m_pFile the
// received bytes are not written.
void downLoadExeFile::startDownloadRequest(const QUrl& url)
{
    m_bCancel = false;
    // Each request has its own reply object, so the progress signal has to be connected again.
    m_bProgressConnected = false;
    QNetworkRequest request(url);
    // An installer host may send the client on to a mirror, but never from
    // https down to plain http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(Timings::Instance().httpMaxRedirects);
    m_pReply = m_manager.get(request);
    connect(m_pReply, &QNetworkReply::finished, this, &downLoadExeFile::httpFinished);
    connect(m_pReply, &QNetworkReply::readyRead, this, &downLoadExeFile::httpReadyRead);
}

// Written as it arrives: the installer is never held whole in memory.
void downLoadExeFile::httpReadyRead()
{
    if (m_bCancel || !m_pReply)
        return;
    // The body of an error page must not end up in the installer file. It stays unread here, and
    // httpFinished() reports the failure.
    if (httpStatus(m_pReply) != 200) {
        qDebug() << "httpReadyRead :download error";
        return;
    }
    ConnectProgress();
    if (m_pFile)
        m_pFile->write(m_pReply->readAll());
}

// Called from httpReadyRead() after its status check, so the bar starts to move only with the data
// of a 200 answer. The flag keeps later chunks from connecting the signal again, which would run
// the slot several times per step.
void downLoadExeFile::ConnectProgress()
{
    if (m_bProgressConnected)
        return;
    m_bProgressConnected = true;
    connect(
        m_pReply, &QNetworkReply::downloadProgress, this, &downLoadExeFile::updateDataReadProgress);
}

void downLoadExeFile::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    if (m_bCancel)
        return;
    // The bar counts in kilobytes: an installer beyond 2 GiB would overflow it.
    m_pProgressBar->setMaximum(int(qMax<qint64>(totalBytes, 0) / 1024));
    // The maximum is set before the value, because QProgressBar ignores a value outside its range.
    // With 3 MiB of 10 MiB received the range is 0 to 10240 and the value 3072, which text() gives
    // as 30%. An unknown total arrives as -1 and becomes a maximum of 0, the bar's busy state.
    m_pProgressBar->setValue(int(bytesRead / 1024));
    m_pProgressBar->show();
    m_pLabelDesc->setText(
        QStringLiteral("已更新至") + m_pProgressBar->text() + QStringLiteral("..."));
}

void downLoadExeFile::httpFinished()
{
    QNetworkReply* reply = m_pReply;
    if (!reply)
        return;
    // Cleared first, so that OnClose() and the destructor no longer take this transfer for a
    // running one. The reply is in the middle of its own signal, hence deleteLater() and not
    // delete.
    m_pReply = nullptr;
    reply->deleteLater();
    if (m_bCancel) {
        qDebug() << "downLoadExeFile::httpFinished()===update cancel !";
        DiscardDownload();
        hide();
        return;
    }
    // A transfer cut short still carries status 200: its error says so.
    if (httpStatus(reply) != 200 || reply->error() != QNetworkReply::NoError) {
        qWarning() << "httpFinished:download error, status:" << httpStatus(reply)
                   << "error:" << reply->error();
        DiscardDownload();
        OfferAgain(QString::fromUtf8(kManualUpdate));
        return;
    }
    // Takes what arrived after the last readyRead; without it the file could lack its end.
    if (m_pFile)
        m_pFile->write(reply->readAll());
    InstallerCheck::Transfer transfer;
    // The reply's URL is the one reached after redirects, so this judges the host that really sent
    // the file. A missing Content-Length leaves announcedLength at its default.
    transfer.secure = reply->url().scheme() == QLatin1String("https");
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        transfer.announcedLength = length.toLongLong();
    OpenInstaller(transfer);
}

void downLoadExeFile::OpenInstaller(const InstallerCheck::Transfer& transfer)
{
    // Closed before the check, which reads the file by its path and would miss bytes still in the
    // buffer. The object itself is kept, since DiscardDownload() needs it to remove a refused
    // file.
    if (m_pFile) {
        m_pFile->flush();
        m_pFile->close();
    }
    const QString mismatch = InstallerCheck::Mismatch(m_strTargetPath,
        InstallerCheck::ReadPublished(InstallerCheck::DescriptionFile()), transfer);
    if (!mismatch.isEmpty()) {
        qWarning() << "downLoadExeFile, the installer is not the published one:" << mismatch;
        DiscardDownload();
        OfferAgain(QString::fromUtf8(kCheckFailed));
        return;
    }
    // From here on the file is the user's: with m_pFile null, DiscardDownload() no longer touches
    // it.
    delete m_pFile;
    m_pFile = nullptr;
    qDebug() << "start finename =" << m_strTargetPath;
    // Without a handler for the file the window stays and says where the
    // checked installer is: it is kept for the user to open.
    if (!DesktopOpen::LocalPath(m_strTargetPath)) {
        ShowNote(QString::fromUtf8(kNotOpened).arg(QDir::toNativeSeparators(m_strTargetPath)));
        return;
    }
    // The installer replaces this client: closing its last window ends it.
    close();
}

// The partly written or refused file goes with its file object.
void downLoadExeFile::DiscardDownload()
{
    if (!m_pFile)
        return;
    // Closed before it is removed, as Windows does not delete a file that is still open. Without a
    // file the method does nothing, so it may be called on every way out.
    m_pFile->close();
    m_pFile->remove();
    delete m_pFile;
    m_pFile = nullptr;
}

// The reason takes the place of the title and the notes: in the title's
// size and box it could not be read.
void downLoadExeFile::OfferAgain(const QString& reason)
{
    // The two-argument arg() fills both places in one pass, so a place mark inside the file name
    // is left as it is.
    ShowNote(QStringLiteral("  %1 %2").arg(m_strFileName, reason));
    m_pButtonOk->show();
}

void downLoadExeFile::ShowNote(const QString& text)
{
    m_pProgressBar->hide();
    m_pLabelDownload->hide();
    // The title's label grows over the notes' place: from y 35 with height 212 it ends at 247,
    // where the notes ended too (86 + 161), and so stays clear of the button at 282.
    m_pLabelD->setGeometry(50, 35, 461, 212);
    m_pLabelD->setWordWrap(true);
    m_pLabelD->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pLabelD->setStyleSheet(QStringLiteral("color:#ffffff;\nfont:18px Microsoft YaHei\n"));
    m_pLabelD->setText(text);
    m_pLabelD->show();
}

// A forced update cannot be declined: the window stays open and a running download goes on.
void downLoadExeFile::OnClose()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (settings && settings->m_bForceUpdate) {
        qDebug() << "downLoadExeFile, curr version need force update, or cannot enter room";
        return;
    }
    emit Declined();
    if (m_pReply) {
        // Set before abort(), which makes the reply emit finished(): httpFinished() must find the
        // flag, or it would offer the update again as a failed download.
        m_bCancel = true;
        m_pReply->abort(); // its end deletes the partly written file
    }
    hide();
}
