/*
 * Copies each log message to a file, to a memory buffer and to stderr. MessageHandler() and
 * LogInfo() both go through the single instance, whose mutex guards the file and the buffer. The
 * buffer grows until TakeBuffer() hands over its text and empties it. Writes to the buffer are
 * announced through readyRead().
 */
#include "core/ClassLogger.h"

#include "core/PrivateFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

#include <cstdio>

namespace Utils {

namespace {

// Matches by prefix only; a match is dropped from all three places.
bool isNoise(const QString& message)
{
    return message.startsWith(QLatin1String("libpng warning: iCCP:"))
        || message.startsWith(QLatin1String("QSslSocket: cannot call unresolved"));
}

// Qt may leave the file and function of a message null, as release builds do by default, and a
// null pointer must not be passed to %s.
const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

void printConsoleLine(QtMsgType type, const QMessageLogContext& context, const QByteArray& text)
{
    const char* withContext = nullptr;
    switch (type) {
    case QtDebugMsg:
        std::fprintf(stderr, "[DEBUG] %s\n", text.constData());
        return;
    case QtInfoMsg:
        std::fprintf(stderr, "[INFO] %s\n", text.constData());
        return;
    case QtWarningMsg:
        withContext = "[WARNING]: %s (%s:%u, %s)\n";
        break;
    case QtCriticalMsg:
        withContext = "[CRITICAL]: %s (%s:%u, %s)\n";
        break;
    case QtFatalMsg:
        withContext = "[FATAL]: %s (%s:%u, %s)\n";
        break;
    }
    if (withContext)
        std::fprintf(stderr, withContext, text.constData(), orNull(context.file),
            static_cast<unsigned>(context.line), orNull(context.function));
}

} // namespace

ClassLogger::ClassLogger()
    : m_pBuffer(new QBuffer(this))
{
    // QBuffer signals readyRead after a write, which the slot passes on to listeners of the
    // logger.
    connect(m_pBuffer, &QBuffer::readyRead, this, &ClassLogger::onBuffer_readRead);
}

ClassLogger* ClassLogger::Instance()
{
    // Made once, thread-safely; deliberately never destroyed so that
    // messages written while static objects are torn down still have a
    // logger to go to.
    static ClassLogger* instance = new ClassLogger;
    return instance;
}

void ClassLogger::MessageHandler(
    QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isNoise(message))
        return;
    ClassLogger* logger = Instance();
    // Qt ends the program once the handler returns from a fatal message, so the copies are made
    // right here and not deferred.
    logger->WriteToFile(message);
    logger->WriteToBuffer(message);
    printConsoleLine(type, context, message.toUtf8());
}

void ClassLogger::LogInfo(const QString& message)
{
    // No noise filter applies here, unlike in MessageHandler().
    ClassLogger* logger = Instance();
    logger->WriteToFile(message);
    logger->WriteToBuffer(message);
    std::fprintf(stderr, "[INFO] %s\n", message.toUtf8().constData());
}

void ClassLogger::TakeBuffer(QString& text)
{
    Instance()->ReadBuffer(text);
}

QString ClassLogger::LogFileName()
{
    return QStringLiteral("NvClassDebug.log");
}

QString ClassLogger::FormatLine(const QString& message)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))
        + QStringLiteral(": ") + message + QLatin1Char('\n');
}

void ClassLogger::WriteToFile(const QString& message)
{
    // The mutex is recursive, so a message raised on this thread while the lock is held can enter
    // again without a deadlock.
    QMutexLocker lock(&m_mutex);
    QFile file(LogFileName());
    // If the file cannot be opened, the message is missing from it, but the callers still write
    // the buffer and the console.
    if (!PrivateFiles::OpenForWriting(file, QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(FormatLine(message).toUtf8());
    // FormatLine() already ends the line, so this leaves a blank line between entries; the buffer
    // has none.
    file.write("\n");
}

void ClassLogger::WriteToBuffer(const QString& message)
{
    QMutexLocker lock(&m_mutex);
    // Append places the line after the earlier ones; without it writing would start at the front
    // of the buffer.
    m_pBuffer->open(QIODevice::WriteOnly | QIODevice::Append);
    m_pBuffer->write(FormatLine(message).toUtf8());
    m_pBuffer->close();
}

void ClassLogger::ReadBuffer(QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_pBuffer->open(QIODevice::ReadOnly);
    const QByteArray all = m_pBuffer->readAll();
    // The text ends at the first zero byte, or at the buffer's size if there is none.
    text = QString::fromUtf8(
        all.constData(), static_cast<int>(qstrnlen(all.constData(), all.size())));
    m_pBuffer->close();
    // setData() has no effect on an open buffer, hence the close before it. The lock spans reading
    // and emptying, so no message is lost in between.
    m_pBuffer->setData(QByteArray());
}

void ClassLogger::onBuffer_readRead()
{
    emit readyRead();
}

} // namespace Utils
