#pragma once

#include "ClassroomService.h"
#include "MediaClient.h"
#include "MediaServer.h"

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

// How long a media test waits for what must come (a first picture, a sound
// heard, a room made): under the sanitizers, among the whole suite on a busy
// machine, a four-way mesh has taken over 20 s to show every picture, and at
// load 90 a teacher's voice took 110 s of the wait's tries to be reported
// heard. A test that passes never spends the wait.
constexpr int kMediaMs = 180000;

// A lesson with live media between machines: a media server of the test's
// own and the local service, which makes the lesson's rooms there and hands
// out their keys. Stopped by the destructor.
class MediaLesson
{
public:
    // False (with the reason logged) when either does not come up.
    bool Start(nvclass::service::ServiceSettings settings = {});
    // Stops the service and starts it anew with the same settings (fixed
    // ports stay), its rooms made again; the media server runs on.
    bool RestartService();
    // The service alone, stopped and started again: the media server runs
    // on, and the rooms are made on it once the service is back.
    void StopService();
    bool StartService();

    MediaServer& Server() { return m_server; }
    nvclass::service::ClassroomService& Service() { return *m_service; }
    // The first lesson's room and the members of its school.
    QString Room() const { return m_strRoom; }
    qint64 Member(int index) const;

    // The media key the service hands `uid` for the room (empty when it
    // hands none), and the app id that comes with it.
    QString FetchKey(qint64 uid, QString* appId = nullptr, const QString& room = QString());
    // A client joined with its own key, or with `key`; null when the engine
    // refused the join at once.
    std::unique_ptr<MediaClient> Join(
        qint64 uid, const QString& key = QString(), bool sounding = true);

private:
    MediaServer m_server;
    nvclass::service::ServiceSettings m_settings;
    std::unique_ptr<nvclass::service::ClassroomService> m_service;
    QString m_strRoom;
    QString m_strSchool;
    QNetworkAccessManager m_network;
};
