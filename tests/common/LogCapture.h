#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace nvclass::test {

// Records every log line of the client, from every thread, while it lives;
// the lines still reach the handler that was installed before. The lines of
// a classroom service run in the same process (categories
// "nvclass.service.*") are not the client's and are left out.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_times.clear();
        s_warnings.clear();
        s_clock.start();
        // A case's new capture may come before the last one goes: only the
        // first installs the handler, only the last hands the earlier one back.
        if (s_captures++ == 0)
            s_previous = qInstallMessageHandler(&handle);
    }
    ~LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        if (--s_captures == 0)
            qInstallMessageHandler(s_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static bool contains(const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        for (const QString& line : qAsConst(s_lines)) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    static int count(const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        int lines = 0;
        for (const QString& line : qAsConst(s_lines))
            lines += line.contains(text);
        return lines;
    }

    // When each line holding `text` came, in milliseconds since the capture
    // began, in order.
    static QList<qint64> times(const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        QList<qint64> at;
        for (int i = 0; i < s_lines.size(); ++i) {
            if (s_lines.at(i).contains(text))
                at << s_times.at(i);
        }
        return at;
    }

    static qint64 elapsed()
    {
        QMutexLocker lock(&s_mutex);
        return s_clock.elapsed();
    }

    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

    // The lines logged at warning level or above, in order.
    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!QLatin1String(context.category ? context.category : "")
                 .startsWith(QLatin1String("nvclass.service"))) {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
            s_times << s_clock.elapsed();
            if (type != QtDebugMsg && type != QtInfoMsg)
                s_warnings << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QList<qint64> s_times; // of each line, on s_clock
    static inline QElapsedTimer s_clock;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_captures = 0;
};

} // namespace nvclass::test
