#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace nvclass::service {

class ServiceUrls;

struct Page
{
    QString presentationId;
    QString whiteboardId;
    QString slide;
    QString type;
};

struct Medium
{
    QString mediaId;
    QString type; // "audio" or "video"
    QString slide;
    QString url;
    int duration = 0;
};

// The pages and the shared media of one room: what the courseware list (288)
// and the media list (484) report, changed by the page and media messages.
class Courseware
{
public:
    Courseware(const QString& roomId, const ServiceUrls& urls);

    QJsonObject pageList() const;
    QJsonObject mediaList() const;

    void turnTo(const QString& presentationId);
    void removePage(const QString& presentationId);
    Page addBlankPage();
    Page addUploadedPage(const QString& presentationId, const QString& slide);
    void addMedium(const Medium& medium);

    void setMediaState(const QString& mediaId, const QString& state, int seek);
    void removeMedium(const QString& mediaId);
    void closeMedium(const QString& mediaId);

private:
    QString newPageId();

    QString m_roomId;
    const ServiceUrls& m_urls;
    QList<Page> m_pages;
    QString m_shownPage;
    QList<Medium> m_media;
    QString m_sharedMedium;
    QString m_mediaStatus = QStringLiteral("hidden");
    int m_seek = 0;
    int m_lastPageNumber = 0;
};

} // namespace nvclass::service
