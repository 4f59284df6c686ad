#pragma once

#include "ui/chatArea/ChatLine.h"

#include <QSize>
#include <QString>

#include <memory>

struct chatImageStruct;

// A row of the chat log, made by one of the factories below: a time line, a
// sender line, a text, a like notice, a picture being sent or a received
// picture. The factories only build; the chat pane inserts the rows.
class ChatMessage : public ChatLine
{
public:
    using Ptr = std::shared_ptr<ChatMessage>;

    static Ptr CreateTimeLine(const QString& timeText);
    // `imageFollows` non-zero: the sender of a picture.
    static Ptr CreateSenderLine(const QString& sender, int imageFollows, bool isOwn);
    // The text is shown as typed: markup in it is escaped for display.
    static Ptr CreateTextMessage(const QString& text, bool isOwn);
    // The markup is displayed as such (callers escape what a peer wrote);
    // a copy takes its text.
    static Ptr CreateRichTextMessage(const QString& html, bool isOwn);
    static Ptr CreateUploadImageMessage(const QString& path, const QString& imageId,
        const QSize& size, bool withIndicator, bool isOwn);
    // A participant's picture: the placeholder until its thumbnail is in.
    static Ptr CreateImageMessage(const chatImageStruct& image);

    // Where a chat picture downloaded from `url` is kept: the cache's
    // picture folder and the URL's sanitised file name. Empty when the URL
    // names no usable file.
    static QString CachedImagePath(const QString& url);
    // The folder of the downloaded chat pictures.
    static QString CacheFolder();

    static constexpr const char* kPlaceholder = ":/resource/chat/x1/sending.png";
    static constexpr const char* kLoading = ":/resource/chat/x1/loading.png";
};

using ChatMessagePtr = ChatMessage::Ptr;
