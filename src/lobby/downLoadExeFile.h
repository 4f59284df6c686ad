#pragma once

#include <QFrame>
#include <QString>
#include <QUrl>

class QLabel;
class QProgressBar;
class QPushButton;

// The window that offers a newer client found by the start-up version check.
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

public slots:
    void OnClose();

private:
    void SetupForm();

    QUrl m_downloadUrl;
    QString m_strFileName;
    QLabel* m_pDownloadFrame;
    QLabel* m_pLabelD;
    QLabel* m_pLabelDownload;
    QPushButton* m_pButtonOk;
    QPushButton* m_pBtnMin;
    QPushButton* m_pBtnClose;
    QProgressBar* m_pProgressBar;
    QLabel* m_pLabelDesc;
};
