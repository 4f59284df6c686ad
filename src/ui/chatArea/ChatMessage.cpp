/*
 * Builds the rows of the chat log: one text cell for a time, sender or text line, or a picture
 * cell that may have a spinner beside it. Each factory creates its cells, sets them up and hands
 * them to appendCell() with a column width, policy and alignment, so the order of those calls is
 * the order of the columns. The cells of a received picture share one image id. The paths its
 * picture reads from come from CachedImagePath(), which puts a sanitised file name under
 * CacheFolder().
 */
#include "ui/chatArea/ChatMessage.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/SafePaths.h"
#include "data/chatImageStruct.h"
#include "ui/chatArea/ChatPaneMetrics.h"
#include "ui/chatArea/ChatRichText.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/Spinner.h"

#include <QDir>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

constexpr qreal kSpinnerSpeed = 112.5; // degrees per second

CellAlign alignOf(bool isOwn)
{
    return isOwn ? CellAlign::OwnSide : CellAlign::Left;
}

ChatMessage::Ptr singleCell(ChatLineContent* cell, const ColumnSpec& spec)
{
    auto message = std::make_shared<ChatMessage>();
    message->appendCell(cell, spec);
    return message;
}

void appendSpinner(ChatMessage* message, const QString& imageId)
{
    auto* spinner
        = new Spinner(QString::fromLatin1(ChatMessage::kLoading), QSize(24, 24), kSpinnerSpeed);
    spinner->setImageId(imageId);
    // The fixed column matches the spinner's own 24 pixel size, so both numbers have to change
    // together.
    message->appendCell(spinner, { 24.0, ColumnPolicy::Fixed, CellAlign::Right });
}

// "<width>x<height>" as the service writes it; anything else, or a size
// that is no picture's (ChatWidget::GetAdjustImageSize), takes the
// placeholder's size.
QSize slideSizeOf(const QString& text)
{
    // "320x240" splits into two parts and is adjusted as 320 by 240. "320" gives one part and
    // "320X240" does not split on the capital letter, so both end at the placeholder's size.
    const QStringList parts = text.split(QLatin1Char('x'));
    const QSize size = parts.size() == 2
        ? ChatWidget::GetAdjustImageSize(parts.at(0).toInt(), parts.at(1).toInt())
        : QSize(0, 0);
    if (size == QSize(0, 0))
        return ChatWidget::GetAdjustImageSize(QString::fromLatin1(ChatMessage::kPlaceholder));
    return size;
}

} // namespace

ChatMessage::Ptr ChatMessage::CreateTimeLine(const QString& timeText)
{
    return singleCell(
        new ChatText(timeText, ChatPaneMetrics::MessageFont(), ChatLineContent::KindTime, false),
        { 90.0, ColumnPolicy::Fixed, CellAlign::Center });
}

ChatMessage::Ptr ChatMessage::CreateSenderLine(const QString& sender, int imageFollows, bool isOwn)
{
    // ChatText draws both kinds alike, at 14 pixels, in grey and without a bubble; the difference
    // shows only through type().
    const int kind = imageFollows ? ChatLineContent::KindImageSender : ChatLineContent::KindSender;
    // The cell is told it is not its own even for an own sender: that flag only picks a bubble
    // colour, and a sender line has no bubble. The side comes from alignOf().
    return singleCell(new ChatText(sender, ChatPaneMetrics::MessageFont(), kind, false),
        { qreal(ChatPaneMetrics::Width(0) - 4), ColumnPolicy::Stretch, alignOf(isOwn) });
}

ChatMessage::Ptr ChatMessage::CreateTextMessage(const QString& text, bool isOwn)
{
    return singleCell(
        new ChatText(text, ChatPaneMetrics::MessageFont(), ChatLineContent::KindBody, isOwn),
        { 1.0, ColumnPolicy::Stretch, alignOf(isOwn) });
}

ChatMessage::Ptr ChatMessage::CreateRichTextMessage(const QString& html, bool isOwn)
{
    // The cell keeps this as its raw text, so a word in bold tags is kept as the bare word.
    const QString plain = QTextDocumentFragment::fromHtml(html).toPlainText();
    return singleCell(new ChatRichText(plain, html, ChatPaneMetrics::MessageFont(),
                          ChatLineContent::KindBody, isOwn),
        { 1.0, ColumnPolicy::Stretch, alignOf(isOwn) });
}

ChatMessage::Ptr ChatMessage::CreateUploadImageMessage(
    const QString& path, const QString& imageId, const QSize& size, bool withIndicator, bool isOwn)
{
    auto message = std::make_shared<ChatMessage>();
    // An own picture gets its spinner in the column before it, a peer's in the column after it.
    if (withIndicator && isOwn)
        appendSpinner(message.get(), QString());
    message->appendCell(
        new Image(size, path), { qreal(size.width()), ColumnPolicy::Fixed, alignOf(isOwn) });
    if (withIndicator && !isOwn)
        appendSpinner(message.get(), QString());
    // The spinner was made without an id, so this loop gives the spinner and the picture the same
    // one. An empty id leaves the cells as they were made.
    if (!imageId.isEmpty()) {
        for (int column = 0; column < message->columnCount(); ++column)
            message->cellAt(column)->setImageId(imageId);
    }
    return message;
}

ChatMessage::Ptr ChatMessage::CreateImageMessage(const chatImageStruct& image)
{
    const bool own = ChatWidget::IsOwnSender(image.m_dwUid);
    auto message = std::make_shared<ChatMessage>();
    if (own)
        appendSpinner(message.get(), image.m_strImageId);
    const QSize size = slideSizeOf(image.m_strSlideSize);
    auto* picture = new Image(size, QString::fromLatin1(kPlaceholder));
    picture->setImageId(image.m_strImageId);
    picture->setSelfSend(false);
    picture->setThumbnailPath(CachedImagePath(image.m_strSlideUrl));
    picture->setNormalSizePath(CachedImagePath(image.m_strNormalUrl));
    // Only stored here: no fetch starts while the row is built. The URL and id are captured by
    // value because the picture may call this long after `image` is gone.
    picture->setNormalSizeFetch([url = image.m_strNormalUrl, id = image.m_strImageId] {
        ChatWidget::FetchImage(url, id, DownloadTypeChatImage);
    });
    message->appendCell(picture, { qreal(size.width()), ColumnPolicy::Fixed, alignOf(own) });
    if (!own)
        appendSpinner(message.get(), image.m_strImageId);
    return message;
}

QString ChatMessage::CacheFolder()
{
    const ProfileSettings* settings = Nexus::GetSettings();
    // The folder name is appended without a separator, so the configured path must end with one:
    // "cache/" gives "cache/chatImage". Without settings the result is the relative "chatImage".
    const QString cache = settings ? QString(settings->m_strCachePath) : QString();
    return cache + QStringLiteral("chatImage");
}

// The download manager stores a file under the same sanitised name, so the
// pane finds what it fetched; a name that would leave the folder gives none.
QString ChatMessage::CachedImagePath(const QString& url)
{
    const QString name = FileNameFromUrl(QUrl(url));
    if (name.isEmpty())
        return QString();
    // Only joins folder and name; the path is returned whether or not the file has been downloaded
    // yet.
    return QDir(CacheFolder()).filePath(name);
}
