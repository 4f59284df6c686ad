#pragma once

#include <QString>
#include <QUrl>

class QNetworkReply;

// What may reach the log of an address or of a text that quotes one: user
// information (name and password before "@") is dropped, and the values of
// query items that carry secrets (password, pwd, token, channelkey, ticket,
// secret; any letter case) are replaced by "***".

QString RedactedUrl(const QUrl& url);

// Any text: an error text, a URL as text, a message. `source` is the
// address the text is about, when known: a reply's error text quotes its
// address decoded, spaces and all, so it is replaced whole wherever it
// appears; every other address and secret query item in the text is
// redacted by its form.
QString Redacted(const QString& text, const QUrl& source = QUrl());

// A failed reply's error text, redacted; "no reply" without one.
QString ReplyErrorText(const QNetworkReply* reply);
