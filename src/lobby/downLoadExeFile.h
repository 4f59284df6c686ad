#pragma once

#include "lobby/InstallerCheck.h"

#include <QFrame>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QPushButton;

// The window that offers a newer client found by the start-up version check:
// it downloads the installer into the Downloads folder (under a name no
// file there has yet), checks it (InstallerCheck), and has the system open
// it, or says where it is when the system opens nothing.
class downLoadExeFile : public QFrame
{
    Q_OBJECT

public:
    explicit downLoadExeFile(QWidget* parent = nullptr);
    ~downLoadExeFile() override;

    // Takes the installer's file name from the URL; false when it has none.
    bool isFileNameEmpty(const QUrl& url);
    void SetUrl(const QUrl& url);
    // Fills in the release notes and shows the window.
    void ShowUpdateInfo();
    QString FileName() const { return m_strFileName; }
    // The file in the Downloads folder, once a download was started.
    QString TargetPath() const { return m_strTargetPath; }
    void startDownloadRequest(const QUrl& url);

signals:
    // The user declined the update: the login window takes over.
    void Declined();
    // Declared for whoever starts the downloaded installer; nothing emits
    // it: the installer is opened by the system's handler.
    void startIptv(bool ok);

public slots:
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    // Starts the download (the offer's button).
    void on_pushButtonOK_clicked();
    void OnClose();

private:
    void SetupForm();
    void ConnectProgress();
    void DiscardDownload();
    void OfferAgain(const QString& reason);
    // The window's text in place of the release notes and the progress.
    void ShowNote(const QString& text);
    void OpenInstaller(const InstallerCheck::Transfer& transfer);

    QUrl m_downloadUrl;
    QString m_strFileName;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_pReply;
    QFile* m_pFile = nullptr;
    QString m_strTargetPath;
    bool m_bCancel = false; // the user closed the window during a download
    bool m_bProgressConnected = false;
    QLabel* m_pDownloadFrame;
    QLabel* m_pLabelD;
    QLabel* m_pLabelDownload;
    QPushButton* m_pButtonOk;
    QPushButton* m_pBtnMin;
    QPushButton* m_pBtnClose;
    QProgressBar* m_pProgressBar;
    QLabel* m_pLabelDesc;
};
