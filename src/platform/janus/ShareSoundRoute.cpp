/*
 * Takes the other programs' sound off the user's output so that it can be shared: a null sink is
 * loaded into the PulseAudio server, their streams are moved to it, and its monitor is the source
 * to record. Start() subscribes to new streams before it moves those already playing; later ones
 * are moved by OnEvent() and OnNewStream() on the connection's thread. Stop() ends the events,
 * moves the streams back, unloads the sink and kills the guard, in that order. Requests made from
 * the caller's thread go through PulseConnection::Run(), and their callbacks call Wake() once the
 * answer is complete.
 */
#include "platform/janus/ShareSoundRoute.h"

#include <QDebug>
#include <QList>
#include <QPair>
#include <QStandardPaths>

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace {

// Sinks of routes are named after the client's process: a route whose
// process is gone is a leftover.
const QByteArray kSinkPrefix = "nvclass_share_";

QByteArray OwnProcess()
{
    return QByteArray::number(qint64(getpid()));
}

// Signal 0 is not delivered, it only checks the target; EPERM means that the process exists but
// belongs to another user. Zero and negative numbers are kept out because kill() takes them for
// process groups.
bool ProcessRuns(qint64 pid)
{
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// What a callback hands back to the method that asked. `index` stays UINT32_MAX, PulseAudio's own
// invalid index, when nothing was found.
struct Found
{
    explicit Found(PulseConnection* waiting)
        : connection(waiting)
    { }

    PulseConnection* connection;
    uint32_t index = UINT32_MAX;
    QByteArray name;
    QList<QPair<uint32_t, QByteArray>> modules; // index, argument
};

// The process of the route a module belongs to; 0 for any other module.
qint64 RouteProcess(const QByteArray& argument)
{
    // "sink_name=nvclass_share_4711_2 sink_properties=..." leaves "4711_2 sink_properties=..."
    // behind the prefix, and what lies before the first '_' is 4711.
    const int at = argument.indexOf(kSinkPrefix);
    if (at < 0)
        return 0;
    const QByteArray rest = argument.mid(at + kSinkPrefix.size());
    return rest.left(rest.indexOf('_')).toLongLong();
}

} // namespace

ShareSoundRoute::ShareSoundRoute()
    : m_connection("NvClass shared sound")
{ }

ShareSoundRoute::~ShareSoundRoute()
{
    Stop();
}

QString ShareSoundRoute::Source() const
{
    // PulseAudio gives each sink a source of this name that delivers what is played into it.
    // Start() sets the sink's name, so this is to be asked after it.
    return QString::fromLatin1(m_strSink + ".monitor");
}

bool ShareSoundRoute::Start()
{
    // Counts the routes of this process so that their sinks' names differ: the second one of
    // process 4711 is nvclass_share_4711_2.
    static std::atomic<int> routes { 0 };
    if (!m_connection.Connect())
        return false;
    // Done before the default sink is asked for, so that a leftover sink is not taken for the
    // user's output.
    RemoveLeftovers();
    m_strOutput = DefaultSink();
    m_dwOutput = SinkIndex(m_strOutput);
    if (m_dwOutput == UINT32_MAX) {
        qWarning() << "Shared sound: the sound server has no output";
        return false;
    }
    m_strSink = kSinkPrefix + OwnProcess() + '_' + QByteArray::number(++routes);
    m_dwSinkModule = LoadModule("module-null-sink",
        "sink_name=" + m_strSink + " sink_properties=device.description=NvClass-shared-sound");
    // A module's index is not its sink's, so the sink is looked up by name. This also shows
    // whether loading worked: without the module there is no such sink.
    m_dwSink = SinkIndex(m_strSink);
    if (m_dwSink == UINT32_MAX) {
        qWarning() << "Shared sound: the sound server does not take a sink of the client's own"
                   << "on" << m_strOutput;
        Stop();
        return false;
    }
    // Started before any stream is moved, so that a crash from here on does not strand the
    // programs on the sink.
    StartGuard();
    // The context is shared with the loop's thread, so it is touched only under the loop's lock.
    pa_threaded_mainloop_lock(m_connection.Loop());
    pa_context_set_subscribe_callback(m_connection.Context(), &ShareSoundRoute::OnEvent, this);
    pa_threaded_mainloop_unlock(m_connection.Loop());
    m_connection.Run([this] {
        return pa_context_subscribe(
            m_connection.Context(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
            [](pa_context*, int, void* connection) {
                static_cast<PulseConnection*>(connection)->Wake();
            },
            &m_connection);
    });
    // Streams that already play raise no event for a new one, so they are listed and moved here.
    // One that starts after the subscription may be met both ways and ends on the same sink.
    MoveStreams(m_dwOutput, m_strSink, true);
    qDebug() << "Shared sound: the other programs' sound on" << m_strOutput << "is taken from"
             << m_strSink;
    return true;
}

// Streams go back to where the user's output now is, and follow it from
// there.
void ShareSoundRoute::Stop()
{
    // No module is loaded: the destructor's call after an earlier Stop() ends here.
    if (m_dwSinkModule == UINT32_MAX)
        return;
    // Events end first; otherwise a stream starting on the old output would be moved to the sink
    // while it is being emptied.
    if (m_connection.Context()) {
        pa_threaded_mainloop_lock(m_connection.Loop());
        pa_context_set_subscribe_callback(m_connection.Context(), nullptr, nullptr);
        pa_threaded_mainloop_unlock(m_connection.Loop());
    }
    if (m_dwSink != UINT32_MAX) {
        // The default may have changed since Start(), and the streams follow it. If it is unknown
        // or the route's own sink, which is about to go, the output found by Start() is used.
        QByteArray output = DefaultSink();
        if (output.isEmpty() || output == m_strSink)
            output = m_strOutput;
        MoveStreams(m_dwSink, output, false);
    }
    // Only after the streams have left, since unloading takes the sink away from under them.
    UnloadModule(std::exchange(m_dwSinkModule, UINT32_MAX));
    m_dwSink = UINT32_MAX;
    // The guard outlives the sink, so a crash during the steps above is still covered. It is
    // killed because closing its input would make it run its unload command.
    if (m_guard.state() != QProcess::NotRunning) {
        m_guard.kill();
        m_guard.waitForFinished();
    }
    qDebug() << "Shared sound: the other programs' sound is back on" << m_strOutput;
}

// The guard (a shell, waiting without a process of its own) waits for its
// input to end, which happens when the client ends, however it ends; a
// route ended in order kills it before. It keeps waiting where a terminal
// interrupts the client's whole group.
void ShareSoundRoute::StartGuard()
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pactl.isEmpty()) {
        qWarning() << "Shared sound: no pactl; a crash would leave the sink" << m_strSink;
        return;
    }
    m_guard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_guard.setStandardOutputFile(QProcess::nullDevice());
    // With `sh -c`, the arguments behind the script become $0 and $1, here the path of pactl and
    // the module's index, so neither has to be quoted into the script.
    m_guard.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("trap '' INT HUP; while read -r _; do :; done; "
                           "\"$0\" unload-module \"$1\""),
            pactl, QString::number(m_dwSinkModule) });
    if (!m_guard.waitForStarted())
        qWarning() << "Shared sound: the guard does not start; a crash would leave the sink"
                   << m_strSink;
}

void ShareSoundRoute::RemoveLeftovers()
{
    Found found(&m_connection);
    m_connection.Run([&] {
        return pa_context_get_module_info_list(
            m_connection.Context(),
            [](pa_context*, const pa_module_info* info, int eol, void* data) {
                auto* found = static_cast<Found*>(data);
                // `info` is valid only during the callback, hence the copy of the argument. `eol`
                // is 0 for an entry, positive at the end of the list and negative on an error;
                // both of the latter wake the waiting caller.
                if (eol == 0 && info && info->argument)
                    found->modules.append({ info->index, QByteArray(info->argument) });
                if (eol != 0)
                    found->connection->Wake();
            },
            &found);
    });
    // Older clients played their sink's sound on to the output with a loop
    // module (its argument names the sink), which a crashed one may have
    // left: loops go before the sinks they play.
    for (bool loops : { true, false }) {
        for (const auto& module : qAsConst(found.modules)) {
            // Modules of a running process stay, and with them the other routes of this client.
            // For an ended process 4711, "source=nvclass_share_4711_1.monitor" goes in the first
            // pass and "sink_name=nvclass_share_4711_1" in the second.
            const qint64 process = RouteProcess(module.second);
            if (process == 0 || ProcessRuns(process)
                || module.second.startsWith("source=") != loops)
                continue;
            qDebug() << "Shared sound: taking away what an ended client left:" << module.second;
            UnloadModule(module.first);
        }
    }
}

uint32_t ShareSoundRoute::LoadModule(const char* name, const QByteArray& arguments)
{
    Found found(&m_connection);
    m_connection.Run([&] {
        return pa_context_load_module(
            m_connection.Context(), name, arguments.constData(),
            [](pa_context*, uint32_t index, void* data) {
                auto* found = static_cast<Found*>(data);
                found->index = index;
                found->connection->Wake();
            },
            &found);
    });
    // UINT32_MAX when the server refused the module.
    return found.index;
}

void ShareSoundRoute::UnloadModule(uint32_t index)
{
    if (index == UINT32_MAX)
        return;
    Found found(&m_connection);
    m_connection.Run([&] {
        return pa_context_unload_module(
            m_connection.Context(), index,
            [](pa_context*, int, void* data) { static_cast<Found*>(data)->connection->Wake(); },
            &found);
    });
}

uint32_t ShareSoundRoute::SinkIndex(const QByteArray& name)
{
    Found found(&m_connection);
    if (name.isEmpty())
        return found.index;
    m_connection.Run([&] {
        return pa_context_get_sink_info_by_name(
            m_connection.Context(), name.constData(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* found = static_cast<Found*>(data);
                // An unknown name brings no entry, only a negative `eol`, and the index stays
                // UINT32_MAX.
                if (eol == 0 && info)
                    found->index = info->index;
                if (eol != 0)
                    found->connection->Wake();
            },
            &found);
    });
    return found.index;
}

QByteArray ShareSoundRoute::DefaultSink()
{
    Found found(&m_connection);
    m_connection.Run([&] {
        // Answered by a single call, without `eol`; `info` is null on failure, which leaves the
        // name empty.
        return pa_context_get_server_info(
            m_connection.Context(),
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* found = static_cast<Found*>(data);
                if (info && info->default_sink_name)
                    found->name = info->default_sink_name;
                found->connection->Wake();
            },
            &found);
    });
    return found.name;
}

// A program's stream has a client; the loops and filters of the sound
// server's own modules have none, and are left where they are.
bool ShareSoundRoute::IsOtherProgramOn(const pa_sink_input_info* info, uint32_t sink) const
{
    if (!info || info->sink != sink || info->client == PA_INVALID_INDEX)
        return false;
    // The property is text, so it is compared with the process number as text. A stream that names
    // no process counts as another program's; this client's own streams stay on the output and out
    // of the shared sound.
    const char* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    return !process || OwnProcess() != process;
}

void ShareSoundRoute::MoveStreams(uint32_t from, const QByteArray& to, bool others)
{
    // PulseAudio's callbacks are plain functions that cannot capture, so all they need travels in
    // this struct.
    struct Moving
    {
        ShareSoundRoute* route;
        uint32_t from;
        bool others;
        QList<uint32_t> streams;
    } moving { this, from, others, {} };
    m_connection.Run([&] {
        return pa_context_get_sink_input_info_list(
            m_connection.Context(),
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* moving = static_cast<Moving*>(data);
                // On the way to the sink only other programs' streams are chosen; on the way back
                // every stream with a client is, this client's included, because the sink is going
                // away.
                if (eol == 0 && info
                    && (moving->others
                            ? moving->route->IsOtherProgramOn(info, moving->from)
                            : info->sink == moving->from && info->client != PA_INVALID_INDEX))
                    moving->streams.append(info->index);
                if (eol != 0)
                    moving->route->m_connection.Wake();
            },
            &moving);
    });
    // Each stream is moved by a request of its own, so one that has ended since it was listed does
    // not keep the rest from moving.
    for (uint32_t stream : qAsConst(moving.streams)) {
        Found found(&m_connection);
        m_connection.Run([&] {
            return pa_context_move_sink_input_by_name(
                m_connection.Context(), stream, to.constData(),
                [](pa_context*, int, void* data) { static_cast<Found*>(data)->connection->Wake(); },
                &found);
        });
    }
}

// Runs on the connection's thread: a stream that starts on the output
// meanwhile is moved to the client's sink as it comes.
void ShareSoundRoute::OnEvent(
    pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self)
{
    // `type` packs the kind of object and what happened to it into one value, so each is masked
    // out. Moving a stream raises a change, not a new stream, so the route's own moves do not come
    // back here.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
        || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW)
        return;
    // The event carries only an index, so the stream's details are asked for. Run() is not used:
    // this thread delivers the answers and must not wait for one. The unref gives up the reference
    // only; the request goes on.
    if (pa_operation* operation
        = pa_context_get_sink_input_info(context, index, &ShareSoundRoute::OnNewStream, self))
        pa_operation_unref(operation);
}

void ShareSoundRoute::OnNewStream(
    pa_context* context, const pa_sink_input_info* info, int eol, void* self)
{
    auto* route = static_cast<ShareSoundRoute*>(self);
    // The closing call, or a stream that ended before the answer came, has a nonzero `eol`.
    // Streams that start on an output other than the one found by Start() are left there.
    if (eol != 0 || !route->IsOtherProgramOn(info, route->m_dwOutput))
        return;
    if (pa_operation* operation = pa_context_move_sink_input_by_index(
            context, info->index, route->m_dwSink, nullptr, nullptr))
        pa_operation_unref(operation);
}
