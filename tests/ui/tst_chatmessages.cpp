#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "data/chatImageStruct.h"
#include "ui/chatArea/ChatMessage.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiCatalog.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/Spinner.h"

#include <QTest>

using Columns = QList<int>; // the kinds of a row's cells, in column order

// The rows the chat pane's factories build, laid out on a chat pane 300
// pixels wide, and the picture sizes and cache paths they use.
class TestChatMessages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatWidget> m_pane;

    static Columns kinds(const ChatMessagePtr& row)
    {
        Columns shown;
        for (int column = 0; column < row->columnCount(); ++column)
            shown << row->cellAt(column)->type();
        return shown;
    }

    static QString cacheFolder() { return ChatMessage::CacheFolder() + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        RegisterResources();
        Nexus::Instance()->Starting();
        Nexus::GetProfile()->m_strCachePath = QStringLiteral("/cache/courlist/");
        Nexus::GetDataManager()->m_dwUserId = 2102;
        Nexus::GetDataManager()->m_strUserName = QStringLiteral("小明");
        m_pane = std::make_unique<ChatWidget>();
        m_pane->resize(300, 400);
        Nexus::SetPane(Nexus::Pane::ChatWidget, m_pane.get());
    }

    void cleanupTestCase()
    {
        m_pane.reset();
        Nexus::ReleaseInstance();
    }

    void theRows_data()
    {
        QTest::addColumn<QString>("factory");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qreal>>("xs"); // for cells of the given widths
        QTest::newRow("time line, centred on the pane")
            << "time" << Columns { 1 } << "10:02:00" << QList<qreal> { -1 };
        QTest::newRow("sender of a text, other side")
            << "sender0" << Columns { 2 } << "王老师" << QList<qreal> { 0 };
        QTest::newRow("sender of a picture, own side")
            << "sender1own" << Columns { 4 } << "小明" << QList<qreal> { -2 };
        QTest::newRow("text keeps what was typed")
            << "text" << Columns { 8 } << "a < b & <i>c</i>" << QList<qreal> { 0 };
        QTest::newRow("rich text copies as its text")
            << "rich" << Columns { 8 } << "赞" << QList<qreal> { 0 };
    }

    void theRows()
    {
        QFETCH(QString, factory);
        QFETCH(Columns, columns);
        QFETCH(QString, text);
        QFETCH(QList<qreal>, xs);
        ChatMessagePtr row;
        if (factory == QLatin1String("time"))
            row = ChatMessage::CreateTimeLine(text);
        else if (factory == QLatin1String("sender0"))
            row = ChatMessage::CreateSenderLine(text, 0, false);
        else if (factory == QLatin1String("sender1own"))
            row = ChatMessage::CreateSenderLine(text, 1, true);
        else if (factory == QLatin1String("text"))
            row = ChatMessage::CreateTextMessage(text, false);
        else
            row = ChatMessage::CreateRichTextMessage(QStringLiteral("<b>赞</b>"), false);
        QCOMPARE(kinds(row), columns);
        QCOMPARE(row->firstCellText(), text);
        row->layOut(300, QPointF(0, 0));
        const qreal width = row->cellAt(0)->boundingRect().width();
        const qreal expected = xs.first() == -1 ? (300 - width) * 0.5 - 10
            : xs.first() == -2                  ? 300 - int(width + 27)
                                                : xs.first();
        QCOMPARE(row->cellAt(0)->pos().x(), expected);
    }

    void thePictureRows_data()
    {
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<bool>("own");
        QTest::addColumn<Columns>("columns");
        QTest::newRow("own, sending: indicator first") << true << true << Columns { 4, 2 };
        QTest::newRow("other's: picture first") << true << false << Columns { 2, 4 };
        QTest::newRow("no indicator") << false << true << Columns { 2 };
    }

    void thePictureRows()
    {
        QFETCH(bool, indicator);
        QFETCH(bool, own);
        QFETCH(Columns, columns);
        const ChatMessagePtr row = ChatMessage::CreateUploadImageMessage(
            QStringLiteral(":/resource/chat/x1/sending.png"), QString(), QSize(70, 52), indicator,
            own);
        QCOMPARE(kinds(row), columns);
        auto* image = dynamic_cast<Image*>(row->cellAt(columns.indexOf(2)));
        QVERIFY(image);
        QCOMPARE(image->boundingRect().size(), QSizeF(70, 52));
        QVERIFY(image->imageId().isEmpty());
    }

    // A picture is the user's own by its sender's name, as a text is; the
    // sender id it names does not decide.
    void aReceivedPicture_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("senderId");
        QTest::addColumn<QString>("slideSize");
        QTest::addColumn<QString>("slideUrl");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("thumbnail");
        QTest::newRow("another's, 200x100") << "王老师" << 2101 << "200x100"
                                            << "http://h/a/b/abc.png" << Columns { 2, 4 }
                                            << QSize(100, 50) << cacheFolder() + "abc.png";
        QTest::newRow("own, three numbers")
            << "小明" << 2102 << "200x100x3"
            << "http://h/s.png?x=1" << Columns { 4, 2 } << QSize(70, 52) << cacheFolder() + "s.png";
        // The writer's id tells an own picture, whatever the name.
        QTest::newRow("own name, no id")
            << "小明" << 0 << "200x100"
            << "http://h/s.png" << Columns { 2, 4 } << QSize(100, 50) << cacheFolder() + "s.png";
        QTest::newRow("another's name, the own id")
            << "王老师" << 2102 << "200x100"
            << "http://h/s.png" << Columns { 4, 2 } << QSize(100, 50) << cacheFolder() + "s.png";
        QTest::newRow("no size") << "王老师" << 2101 << ""
                                 << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52)
                                 << cacheFolder() + "t.png";
        QTest::newRow("a height whose hundredfold overflows")
            << "王老师" << 2101 << "300x99999999"
            << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52) << cacheFolder() + "t.png";
        QTest::newRow("a row two billion pixels tall")
            << "王老师" << 2101 << "1x2000000000"
            << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52) << cacheFolder() + "t.png";
        QTest::newRow("a negative height")
            << "王老师" << 2101 << "99x-2147483648"
            << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52) << cacheFolder() + "t.png";
        QTest::newRow("a number no int holds")
            << "王老师" << 2101 << "99999999999x50"
            << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52) << cacheFolder() + "t.png";
        QTest::newRow("no height")
            << "王老师" << 2101 << "200x"
            << "http://h/t.png" << Columns { 2, 4 } << QSize(70, 52) << cacheFolder() + "t.png";
        QTest::newRow("a name that climbs out stays in the folder")
            << "王老师" << 2101 << "50x50"
            << "http://h/x/..%2F..%2Fevil.png" << Columns { 2, 4 } << QSize(50, 50)
            << cacheFolder() + ".._.._evil.png";
        QTest::newRow("no file name: no path")
            << "王老师" << 2101 << "50x50"
            << "http://h/" << Columns { 2, 4 } << QSize(50, 50) << QString();
    }

    void aReceivedPicture()
    {
        QFETCH(QString, sender);
        QFETCH(int, senderId);
        QFETCH(QString, slideSize);
        QFETCH(QString, slideUrl);
        QFETCH(Columns, columns);
        QFETCH(QSize, size);
        QFETCH(QString, thumbnail);
        chatImageStruct record;
        record.m_strOperatorUserName = sender;
        record.m_dwUid = senderId;
        record.m_strImageId = QStringLiteral("img7");
        record.m_strSlideSize = slideSize;
        record.m_strSlideUrl = slideUrl;
        record.m_strNormalUrl = QStringLiteral("http://h/full/abc-normal.png");
        const ChatMessagePtr row = ChatMessage::CreateImageMessage(record);
        QCOMPARE(kinds(row), columns);
        QCOMPARE(ChatMessage::CachedImagePath(slideUrl), thumbnail);
        auto* image = dynamic_cast<Image*>(row->cellAt(columns.indexOf(2)));
        QCOMPARE(image->boundingRect().size(), QSizeF(size));
        QCOMPARE(image->slidePath(), QStringLiteral(":/resource/chat/x1/sending.png"));
        for (int column = 0; column < row->columnCount(); ++column)
            QCOMPARE(row->cellAt(column)->imageId(), QStringLiteral("img7"));
    }

    void theDisplaySize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("narrow stays") << QSize(80, 500) << QSize(80, 500);
        QTest::newRow("wide, truncated") << QSize(1920, 1080) << QSize(99, 56);
        QTest::newRow("halved") << QSize(200, 100) << QSize(100, 50);
        QTest::newRow("no height") << QSize(200, 0) << QSize(0, 0);
        // A peer names these sizes: any number gives a size a row can hold.
        QTest::newRow("no width") << QSize(0, 50) << QSize(0, 0);
        QTest::newRow("a negative height") << QSize(99, -2147483647 - 1) << QSize(0, 0);
        QTest::newRow("a negative width") << QSize(-5, 50) << QSize(0, 0);
        QTest::newRow("a height whose hundredfold overflows")
            << QSize(300, 99999999) << QSize(0, 0);
        QTest::newRow("a row two billion pixels tall") << QSize(1, 2000000000) << QSize(0, 0);
        QTest::newRow("the largest picture")
            << QSize(ChatWidget::kMaxPictureSide, ChatWidget::kMaxPictureSide) << QSize(100, 100);
        QTest::newRow("tall and narrow: as tall as a row may be")
            << QSize(1, ChatWidget::kMaxPictureSide) << QSize(1, ChatWidget::kMaxShownHeight);
    }

    void theDisplaySize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        QCOMPARE(ChatWidget::GetAdjustImageSize(picture.width(), picture.height()), shown);
    }

    void theSizeOfAFile()
    {
        QCOMPARE(ChatWidget::GetAdjustImageSize(QStringLiteral(":/resource/chat/x1/sending.png")),
            QSize(70, 52));
        QCOMPARE(ChatWidget::GetAdjustImageSize(QStringLiteral("/nothing/here.png")), QSize(0, 0));
    }

    void theEmojiCodes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::newRow("first") << ":/resource/emoji/x1.5/e_angry.png"
                               << ":e_angry";
        QTest::newRow("last") << ":/resource/emoji/x1.5/e_winking_tongue.png"
                              << ":e_winking_tongue";
        QTest::newRow("another folder") << ":/resource/emoji/x1/e_angry.png" << QString();
        QTest::newRow("letter case") << ":/resource/emoji/x1.5/E_angry.png" << QString();
    }

    void theEmojiCodes()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QCOMPARE(EmojiCatalog::EmojiCodeFromPath(path), code);
        QCOMPARE(EmojiCatalog::Codes().size(), 29);
        if (!code.isEmpty()) {
            QCOMPARE(EmojiCatalog::PathOfCode(code), path);
            QVERIFY(!QImage(path).isNull());
        }
    }
};

NVCLASS_TEST_MAIN(TestChatMessages)
#include "tst_chatmessages.moc"
