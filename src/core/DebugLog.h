#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QFile;

// The debug log file "NvClassDebug.log" in the "NvClass" folder of the
// documents folder, and the message handlers that write it.

// The process-wide log file object, made on first use; null once process
// exit has destroyed it.
QFile* GlobalLogFile();

// The handler start-up installs: echoes to the console and appends
// "<prefix><yyyy-MM-dd hh:mm:ss>  <message>\n" to the log file. Lines from
// several threads never interleave.
void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// A simpler handler, offered for installation instead: one line per message
// appended to "NvClassDebug.log" in the working folder.
void WriteLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The log file's folder and full path.
QString DebugLogFolder();
QString DebugLogPath();

// Switches file logging on: `cleanup` gets the path first (it removes an
// oversized old file), then the file is opened for appending and
// LogMessageHandler installed. Returns false, with a warning on the default
// output, when the file cannot be opened.
bool StartFileLogging(const std::function<void(const QString&)>& cleanup);

// Files larger than this are deleted at start-up.
constexpr qint64 kMaxLogFileSize = 209715200;
