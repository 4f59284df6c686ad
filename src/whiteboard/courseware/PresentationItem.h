#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class DPIWidget4RectPixmap;
class PresentationList;
class QImage;
class QLabel;
class QMovie;
class QPushButton;
class RoundProgressBar;

// One row of the courseware page list: the thumbnail of one page with its
// number, the "老师当前页" strip on the page the teacher shows, a loading
// animation until the picture is there, the failure image with a refresh
// button after a failed download, and, on a page just uploaded, the ring of
// its conversion progress. A click shows the page on this client's board;
// a teacher who holds the whiteboard right also turns it for the class, and
// sees a delete button while the pointer is over the row.
class PresentationItem : public QWidget
{
    Q_OBJECT

public:
    explicit PresentationItem(QWidget* parent = nullptr);
    ~PresentationItem() override;

    // Lays the row out for the list's width.
    void UpdateUI(PresentationList* list);
    void ShowPageFocus();
    void HidePageFocus();
    void ShowPageNum();
    // The page picture read elsewhere, at the thumbnail's decode bound.
    void ShowPicture(const QImage& image);
    void OnDownloadFailed();
    bool IsBlankPage() const;
    bool IsUploadPlaceholder() const;

    int m_dwPageNum = 0;
    QString m_strHeadPath;
    QString m_strPresentationId;
    QPointer<PresentationList> m_pOwnerList;
    RoundProgressBar* m_pProgressBar = nullptr;

    DPIWidget4RectPixmap* Thumbnail() const { return m_pThumbnail; }
    QPushButton* DelButton() const { return m_pDelButton; }
    QPushButton* RefreshButton() const { return m_pRefreshButton; }
    QLabel* PageNumLabel() const { return m_pPageNumLabel; }
    QLabel* PageFocusLabel() const { return m_pPageFocusLabel; }
    bool Loading() const;

    // The placeholder's picture name of a page that was just uploaded.
    static const QString kUploadPlaceholder;

public slots:
    void OnDeleteItem();
    void OnRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool MayEdit() const;
    void OnThumbnailPressed();
    void LayoutProgressBar();
    void ShowImageState();
    void StopLoading();

    QPushButton* m_pDelButton;
    QPushButton* m_pRefreshButton;
    QLabel* m_pPageNumLabel;
    QLabel* m_pPageFocusLabel;
    DPIWidget4RectPixmap* m_pThumbnail;
    QMovie* m_pLoadingMovie = nullptr;
};
