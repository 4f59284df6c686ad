#pragma once

#include "core/CourseWareInfo.h"
#include "widgets/BackgroundImageReader.h"

#include <QList>
#include <QListWidget>
#include <QPointer>

class DataManager;
class DownldManager;
class PresentationItem;
class RoundProgressBar;
class WhiteboardModel;

// The courseware page list in the board area's left column: one row per
// page of the lesson, the teacher's current page marked, following the
// room's page turns, new pages and deletions, showing the page pictures as
// their downloads end (each read once, off the GUI thread; a picture that
// cannot be read is fetched again, a bounded number of times, then shown as
// failed), and the conversion
// progress of pages the user has just uploaded. GUI thread only; the page
// records it is handed never change.
class PresentationList : public QListWidget
{
    Q_OBJECT

public:
    explicit PresentationList(QWidget* parent = nullptr);
    ~PresentationList() override;

    // The lesson the list works for: the registry's unless a test gives one
    // client's.
    void SetLesson(WhiteboardModel* model, DataManager* data, DownldManager* downloads);
    DataManager* Data() const;
    WhiteboardModel* Model() const;

    void AddPresentationItem(PresentationItem* item);
    void UpdateUI(int top, QWidget* area);
    RoundProgressBar* GetProgressBarById(const QString& presentationId) const;
    void AddAllPresentationItems();
    const QList<PresentationItem*>& Items() const { return m_vItems; }
    PresentationItem* ItemById(const QString& presentationId) const;
    int UploadPhase() const { return m_dwUploadPhase; }
    // Reads the downloaded page pictures (a test may give it its decoding).
    BackgroundImageReader& PictureReader() { return m_PictureReader; }

    // Shows the page on this client's board (the rows' clicks and the
    // room's turns).
    void ShowPage(const QString& presentationId, const QString& headPath);
    // Asks for the page's picture again (a row's refresh button).
    void RefreshDownload(const QString& presentationId);

    PresentationItem* m_pTeacherPage = nullptr;

signals:
    void RemoteTrunPage(const CourseWareInfoPtr& page);
    void AddNewPage(const CourseWareInfoPtr& page);
    void DelCoursePage(const QString& presentationId);
    void uploadProgress(qlonglong done, qlonglong total, const QString& presentationId);
    void CleanUp();
    void DownloadFinished(const QString& presentationId);
    void DownloadFailed(const QString& presentationId);
    // The board area fits the page picture at `headPath` into the board.
    void FitPage(const QString& headPath);

public slots:
    // One row per page, in order: the registry builds the rows through it.
    void AddPage(const CourseWareInfoPtr& page, int pageNum, bool shown);
    void OnSelfLogin();
    void OnRemoteTrunPage(const CourseWareInfoPtr& page);
    void OnAddNewPage(const CourseWareInfoPtr& page);
    int OnDelCoursePage(const QString& presentationId);
    void OnUploadProgress(qlonglong done, qlonglong total, const QString& presentationId);
    void OnCleanUp();
    void OnDownloadFinished(const QString& presentationId);
    void OnDownloadFailed(const QString& presentationId);
    // Lets the user pick files and uploads them (CoursewareUploader).
    void UploadCourse();

private:
    friend class CoursewareUploader;

    DownldManager* Downloads() const;
    void SizeRow(int row);
    PresentationItem* WalkToRow(const QString& presentationId);
    void RebuildRows();
    void ReadPictureOnDisk(PresentationItem* item);
    void DeleteRows();
    void OnPictureRead(const QString& presentationId, const QString& path, const QImage& image);

    int m_dwTop = 0;
    int m_dwUploadPhase = 0;
    QPointer<QWidget> m_pArea;
    QList<PresentationItem*> m_vItems;
    QPointer<WhiteboardModel> m_pModel;
    QPointer<DataManager> m_pData;
    QPointer<DownldManager> m_pDownloads;
    bool m_bUploading = false;
    BackgroundImageReader m_PictureReader { this };
};
