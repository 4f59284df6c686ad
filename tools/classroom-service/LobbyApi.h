#pragma once

#include "HttpFrontend.h"

#include <QJsonArray>
#include <QJsonObject>

namespace nvclass::service {

struct Lesson;
struct SchoolMember;
struct ServiceContext;

// The web requests of the login window and the lobby: login, schools, the
// user's ids and roles, the lesson lists and counts, the room by password,
// and the outside look-ups (ticket login, network operator).
class LobbyApi
{
public:
    explicit LobbyApi(const ServiceContext& context);

    void registerRoutes(HttpFrontend& http);

private:
    void login(const httplib::Request& request, httplib::Response& response);
    void schools(httplib::Response& response);
    void schoolUserId(const httplib::Request& request, httplib::Response& response);
    void userInfo(const httplib::Request& request, httplib::Response& response);
    void userRoles(const httplib::Request& request, httplib::Response& response);
    void defaultSchool(const httplib::Request& request, httplib::Response& response);
    void lessons(const httplib::Request& request, httplib::Response& response, bool past);
    void historyCount(
        const httplib::Request& request, httplib::Response& response, const QString& lobbyRole);
    void roomByPassword(const httplib::Request& request, httplib::Response& response);
    void ticketLogin(const httplib::Request& request, httplib::Response& response);
    void ipLookup(httplib::Response& response);

    // The member a lesson list request names: by teacher id, student id or user id.
    const SchoolMember* listOwner(
        const QString& schoolId, const QString& kind, const QString& id) const;
    QList<const Lesson*> lessonsOf(const SchoolMember& owner, bool past) const;
    QJsonObject lessonJson(const Lesson& lesson, const SchoolMember& owner) const;

    const ServiceContext& m_context;
};

} // namespace nvclass::service
