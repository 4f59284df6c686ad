#include "lobby/downLoadExeFile.h"

#include "core/Nexus.h"
#include "core/Profile.h"
#include "widgets/WindowDragHelper.h"
#include "window/MainWindow.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

const char kWindowButtonStyle[]
    = "QPushButton{image: url(:resource/update/%1);border:0px;}"
      "QPushButton::hover{image: url(:resource/update/%1);background-color:#efefef;"
      "border:0px solid red;}";

// The release notes as lines: "|" separates them and empty pieces are dropped.
QString notesAsLines(const QString& notes)
{
    return notes.split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

} // namespace

downLoadExeFile::downLoadExeFile(QWidget* parent)
    : QFrame(parent)
{
    new WindowDragHelper(this);
    SetupForm();
    setObjectName(QStringLiteral("downLoadExeFile"));
    setStyleSheet(QStringLiteral("#downLoadExeFile{background:rgb(255,255,255);}"));
    setWindowFlags(Qt::FramelessWindowHint);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);
    connect(m_pBtnClose, &QPushButton::clicked, this, &downLoadExeFile::OnClose);
    connect(m_pBtnMin, &QPushButton::clicked, this, &downLoadExeFile::showMinimized);
}

downLoadExeFile::~downLoadExeFile() = default;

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
    m_pBtnMin->setStyleSheet(QString::fromLatin1(kWindowButtonStyle).arg("min.png"));
    m_pBtnClose = new QPushButton(m_pDownloadFrame);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setGeometry(550, 10, 31, 23);
    m_pBtnClose->setMinimumSize(13, 13);
    m_pBtnClose->setStyleSheet(QString::fromLatin1(kWindowButtonStyle).arg("close.png"));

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

bool downLoadExeFile::isFileNameEmpty(const QUrl& url)
{
    m_strFileName = url.fileName(QUrl::FullyDecoded);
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
    m_pDownloadFrame->setPixmap(
        QPixmap(QStringLiteral(":resource/update/background.png"))
            .scaled(m_pDownloadFrame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_pLabelDesc->hide();
    Profile* profile = Nexus::GetProfile();
    m_pLabelDownload->setText(
        notesAsLines(profile ? profile->m_strUpdateMessage.get() : QString()));
    m_pLabelDownload->setStyleSheet(
        QStringLiteral("qproperty-alignment: 'AlignTop | AlignLeft';border:0px;color:#ffffff; "
                       "font:16px Microsoft YaHei"));
    show();
}

void downLoadExeFile::OnClose()
{
    Profile* profile = Nexus::GetProfile();
    if (profile && profile->m_bForceUpdate) {
        qDebug() << "downLoadExeFile, curr version need force update, or cannot enter room";
        return;
    }
    if (MainWindow* window = Nexus::GetMainWindow())
        window->LoginWidget().show();
    hide();
}
