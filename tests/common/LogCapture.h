#pragma once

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
        s_warnings.clear();
        s_previous = qInstallMessageHandler(&handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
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
            if (type != QtDebugMsg && type != QtInfoMsg)
                s_warnings << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace nvclass::test
