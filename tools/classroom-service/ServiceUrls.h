#pragma once

#include <QString>

namespace nvclass::service {

// Every address the service publishes. Each static file has its own last path
// segment, because the client names downloaded files after it.
class ServiceUrls
{
public:
    ServiceUrls() = default;
    ServiceUrls(const QString& httpBase, const QString& wsBase);

    QString httpBase() const { return m_httpBase; }
    QString wsBase() const { return m_wsBase; }
    QString http(const QString& path) const { return m_httpBase + path; }

    QString classroomSocket() const { return m_wsBase + QStringLiteral("/ws"); }
    QString echoSocket() const { return m_wsBase + QStringLiteral("/echo"); }

    QString userAvatar(const QString& userId) const;
    QString teacherAvatar(const QString& teacherId) const;
    QString lessonPicture(const QString& sessionId) const;
    QString page(const QString& presentationId) const;
    // The client recognises a blank whiteboard page by the file name "blank.jpg"
    // and never fetches it.
    QString blankPage(const QString& presentationId) const;
    QString mediaSlide(const QString& mediaId) const;
    QString mediaFile(const QString& mediaId, const QString& suffix) const;
    QString chatImage(const QString& imageId, const QString& size, const QString& suffix) const;
    QString recording(const QString& sessionId) const;
    QString installer(const QString& version) const;

private:
    QString m_httpBase;
    QString m_wsBase;
};

} // namespace nvclass::service
