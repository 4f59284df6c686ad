/*
 * Probes server addresses one at a time, driven by signals. OnSocketDfCalReq opens a socket for
 * the current index, its connection triggers OnSendDfRequest, and the echo reaches
 * OnSocketDfCalRes, which stores the delay and then either finishes or moves the index and calls
 * OnSocketDfCalReq again. While no default address is known, a step first looks up the classroom
 * host, and the address found is probed ahead of the list. Finish picks the fastest answered
 * address and writes it to the settings before it emits Finished().
 */
#include "data/NetworkTest.h"

#include "core/JsonNumber.h"
#include "core/ProfileSettings.h"
#include "core/ServiceHosts.h"
#include "core/Timings.h"
#include "core/WebSockClient.h"
#include "data/ClassroomMessage.h"
#include "data/DataManagerPrivate.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>

#include <climits>

namespace {

bool isPlainScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("http");
}

// The milliseconds since the echoed probe was sent. An echo carries the
// time stamp the probe was sent with; one that is missing, no number, in the
// future or too long ago to be a delay measures nothing.
std::optional<int> RoundTripMs(const QJsonValue& stamp)
{
    const std::optional<qint64> sent = JsonNumber::ToInt64(stamp, JsonNumber::Fraction::Dropped);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // These bounds keep the difference between 0 and INT_MAX, so the cast below cannot overflow. A
    // stamp of 1000 read back at 1040 gives 40.
    if (!sent || *sent > now || *sent < now - INT_MAX)
        return std::nullopt;
    return int(now - *sent);
}

// `url` on `address` ("host" or "host:port") instead of the classroom host.
} // namespace

// A server address names the classroom channel's port; web requests keep
// their own port on that host. Secure addresses keep their host name, so
// their certificates stay verifiable.
QString NetworkTest::RepointedToNode(const QString& url, const QString& address)
{
    QUrl parsed(url);
    // A URL on any other host is returned as it is, which includes one already moved to a server
    // with another host name.
    if (!isPlainScheme(parsed) || parsed.host() != ClassroomHost() || address.isEmpty())
        return url;
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool hasPort = false;
    // "node:9000" gives the host "node" and, for a ws URL, port 9000. When the part after the
    // colon is no number, hasPort stays false and the whole address is used as the host.
    const int port = colon > 0 ? address.mid(colon + 1).toInt(&hasPort) : 0;
    parsed.setHost(hasPort ? address.left(colon) : address);
    if (hasPort && parsed.scheme() == QLatin1String("ws"))
        parsed.setPort(port);
    return parsed.toString();
}

NetworkTest::NetworkTest(ProfileSettings* settings, DataManagerPrivate* lesson, QObject* parent)
    : QObject(parent)
    , m_pSettings(settings)
    , m_pLesson(lesson)
    , m_dfTimer(this) // a child, so it moves to the worker thread with this object
{
    // Each probe starts the timer anew, and a repeated shot would finish the test a second time.
    m_dfTimer.setSingleShot(true);
    connect(&m_dfTimer, &QTimer::timeout, this, &NetworkTest::OnDfCalTimeout);
}

QString NetworkTest::ClassroomHost()
{
    return QUrl(ServiceHosts::ClassroomUrl()).host();
}

QStringList NetworkTest::ServerList() const
{
    // An empty setting gives a list with one empty entry, not an empty list; RepointedToNode then
    // leaves the echo address unchanged.
    return m_pSettings->m_strClassroomServers.get().split(QLatin1Char('|'));
}

void NetworkTest::CloseProbe()
{
    if (!m_pProbe)
        return;
    m_pProbe->DisConnect();
    // deleteLater, because this can run inside a signal of the probe itself, when its echo leads
    // to the next step. The pointer is cleared at once so that the next probe can take its place.
    m_pProbe->deleteLater();
    m_pProbe = nullptr;
}

void NetworkTest::OnSocketDfCalReq()
{
    // Opens the gate in OnSocketDfCalRes, which drops echoes while this is false.
    m_bRunning = true;
    CloseProbe();
    m_dfTimer.stop();
    const QStringList servers = ServerList();
    // Only ever grows the list, so delays measured in earlier steps survive.
    if (m_dfWindows.size() < servers.size())
        m_dfWindows.resize(servers.size());
    if (m_dwDfWindowCurIndex >= servers.size()) {
        Finish();
        return;
    }
    const QString defaultIp = m_pSettings->m_strDefaultAppIp;
    if (defaultIp.isEmpty()) {
        // A step asked for again during the look-up must not start a second one; GetDefaultAppIp
        // carries the test on.
        if (!m_bLookingUp) {
            m_bLookingUp = true;
            emit LoadingMessage(QStringLiteral("提示:网络测试域名中..."));
            // Named by its signature: the answer then travels as a queued
            // call that is dropped with the thread when the test is torn down
            // before it arrives; the functor form would leave its slot object
            // behind.
            QHostInfo::lookupHost(ClassroomHost(), this, SLOT(GetDefaultAppIp(QHostInfo)));
        }
        return;
    }
    // The default address has its probe right after the look-up, so the walk through the list
    // passes over it.
    if (servers[m_dwDfWindowCurIndex] == defaultIp)
        ++m_dwDfWindowCurIndex;
    // Checked again because the skip above may have moved past the last entry.
    if (m_dwDfWindowCurIndex >= servers.size()) {
        Finish();
        return;
    }
    qDebug() << "list for app:" << servers << ",list count:" << servers.size()
             << "m_dwDfWindowCurIndex:" << m_dwDfWindowCurIndex;
    m_dfTimer.start(Timings::Instance().probeTimeoutMs);
    CreateDfWebSocket(servers[m_dwDfWindowCurIndex]);
}

void NetworkTest::GetDefaultAppIp(const QHostInfo& info)
{
    m_bLookingUp = false;
    // A look-up that finds no address is no better than one that fails.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qDebug() << "GetDefaultAppIp Lookup failed:" << info.errorString();
        // Being non-empty, this text keeps the next step from looking the host up again, and the
        // test goes on with the listed addresses.
        m_pSettings->m_strDefaultAppIp = QStringLiteral("unsolve");
        OnSocketDfCalReq();
        return;
    }
    const QString address = info.addresses().first().toString();
    qDebug() << "GetDefaultAppIp Found address:" << address;
    m_pSettings->m_strDefaultAppIp = address;
    // Stands as the server address unless ChooseBestNetwork finds a measured one to replace it.
    m_pSettings->m_strServerIp = address;
    const int position = ServerList().indexOf(address);
    // Moves the index to the default address's own entry, so its delay is stored in the matching
    // window.
    if (position >= 0)
        m_dwDfWindowCurIndex = position;
    // The step that began the look-up had stopped the timer, so the time limit of this probe
    // starts here.
    if (!m_dfTimer.isActive())
        m_dfTimer.start(Timings::Instance().probeTimeoutMs);
    CreateDfWebSocket(address);
}

void NetworkTest::CreateDfWebSocket(const QString& address)
{
    // Kept for OnSendDfRequest, which runs once the socket is connected and sends it as
    // "location"; the echo brings it back to tell which address answered.
    m_strLocation = address;
    const QString echo = m_pSettings->m_strEchoServerHost;
    const QString url = RepointedToNode(echo, address);
    CloseProbe();
    m_pProbe = new WebSockClient(QUrl(url), this);
    m_pProbe->MarkProbe();
    connect(m_pProbe, &WebSockClient::Connected, this, &NetworkTest::OnSendDfRequest);
    connect(m_pProbe, &WebSockClient::MessageReceived, this,
        [this](int type, const QJsonObject& message) {
            if (type == MsgNetworkProbe)
                OnSocketDfCalRes(message);
        });
    qDebug() << "OnSocketDfCalReq CreateWebSocket success.";
}

void NetworkTest::OnSendDfRequest()
{
    qDebug() << "into OnSendDfRequest";
    if (!m_pProbe)
        return;
    const QString self = QString::number(m_pLesson->m_dwUserId);
    // Of these fields only "location" and "timestamp" are read from the echo. The stamp is
    // compared with this same machine's clock, so the server's clock does not matter.
    const QJsonObject data {
        { QStringLiteral("userId"), self },
        { QStringLiteral("ip"), m_pSettings->m_strUserIp.get() },
        { QStringLiteral("location"), m_strLocation },
        { QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch() },
    };
    const QString text = ClassroomMessage::Compose(MsgNetworkProbe, self, self, data);
    qDebug() << "into DataManager::OnSocketDfCalReq, json data:" << text;
    m_pProbe->onTextMessageSend(text);
}

void NetworkTest::OnSocketDfCalRes(const QJsonObject& message)
{
    qDebug() << "into OnSocketDfCalRes, and msg:" << message;
    // An echo outside a test (a stray 97 on the classroom channel) must not
    // finish a test, which would enter the room anew.
    if (!m_bRunning) {
        qDebug() << "OnSocketDfCalRes, no network test runs; ignored";
        return;
    }
    m_dfTimer.stop();
    const QJsonValue data = message.value(QStringLiteral("data"));
    // Stays empty when "data" is no object; the test then moves on without a measurement for this
    // entry.
    QString location;
    if (data.isObject() && m_dwDfWindowCurIndex < m_dfWindows.size()) {
        const QJsonObject fields = data.toObject();
        location = fields.value(QStringLiteral("location")).toString();
        if (const std::optional<int> delay
            = RoundTripMs(fields.value(QStringLiteral("timestamp")))) {
            DfWindow& window = m_dfWindows[m_dwDfWindowCurIndex];
            window.delay = *delay;
            ++window.tryTimes;
            qDebug() << "_lastTmStamp:" << fields.value(QStringLiteral("timestamp"))
                     << ",delay:" << window.delay;
        }
    }
    const QString defaultIp = m_pSettings->m_strDefaultAppIp;
    // A default address that answers within goodDelayMs, the limit included, ends the test early
    // and the rest of the list is not probed.
    if (location == defaultIp && m_dwDfWindowCurIndex < m_dfWindows.size()
        && m_dfWindows[m_dwDfWindowCurIndex].tryTimes > 0
        && m_dfWindows[m_dwDfWindowCurIndex].delay <= Timings::Instance().goodDelayMs) {
        qDebug() << "default app ip is ok, and delay is" << m_dfWindows[m_dwDfWindowCurIndex].delay;
        Finish();
        return;
    }
    // A slow default address sends the walk back to the start. With A, B, C listed and B the
    // default, B is probed at index 1, then A at 0; index 1 is skipped, C follows at 2, and index
    // 3 ends the test.
    m_dwDfWindowCurIndex = location == defaultIp ? 0 : m_dwDfWindowCurIndex + 1;
    OnSocketDfCalReq();
}

void NetworkTest::OnDfCalTimeout()
{
    qDebug() << "into OnDfCalTimeout";
    // One unanswered probe ends the whole test, not just its own address; the delays measured so
    // far still count.
    Finish();
}

void NetworkTest::Finish()
{
    qDebug() << "has finish all socket df calcu, and m_dwDfWindowCurIndex:" << m_dwDfWindowCurIndex;
    // Cleared first so that a late echo is ignored. The choice is made before the signal, so
    // receivers of Finished() find the settings already updated.
    m_bRunning = false;
    CloseProbe();
    ChooseBestNetwork();
    emit Finished();
}

void NetworkTest::ChooseBestNetwork()
{
    m_dfTimer.stop();
    const QStringList servers = ServerList();
    int best = -1;
    int bestDelay = INT_MAX;
    // Both sizes bound the loop, since m_dfWindows never shrinks and may be longer than the
    // present list.
    for (int i = 0; i < servers.size() && i < m_dfWindows.size(); ++i) {
        const DfWindow& window = m_dfWindows[i];
        qDebug() << " into ChooseBestNetwork,dfwindow index:" << i
                 << ",tryTimes:" << window.tryTimes << ",delay:" << window.delay;
        // An unanswered window has delay 0 and would win without the tryTimes test. The strict
        // comparison gives a tie to the earlier entry: delays 40, 25 and 25 choose index 1.
        if (window.tryTimes > 0 && window.delay < bestDelay) {
            bestDelay = window.delay;
            best = i;
        }
    }
    if (best < 0) {
        qDebug()
            << "into ChooseBestNetwork, websocket df cal num is 0, and skip websocket optimize";
        return;
    }
    const QString address = servers[best];
    qDebug() << "the best network delay:" << bestDelay << ",and ip:" << address;
    // Set before the check below, so the chosen address is recorded for secure configurations as
    // well.
    m_pSettings->m_strServerIp = address;
    if (!isPlainScheme(QUrl(m_pSettings->m_strAppServerUrl.get()))) {
        qDebug() << "ChooseBestNetwork, secure addresses keep their host name";
        return;
    }
    m_pSettings->m_strAppServerUrl = RepointedToNode(m_pSettings->m_strAppServerUrl, address);
    m_pSettings->m_strAgoraDynamicKeyURL
        = RepointedToNode(m_pSettings->m_strAgoraDynamicKeyURL, address);
    m_pSettings->m_strRegServerUrl = RepointedToNode(m_pSettings->m_strRegServerUrl, address);
}
