/*
 * Covers two parts of changing the language: the registry, which calls the registered callbacks
 * when Translate is given a language, and the installing of Qt's own catalogue. The registry is
 * shared by the whole process, so init() empties it of this test's owners before each test, and
 * the callbacks leave their names in m_calls to show which ran and in what order. An installed
 * catalogue stays for the rest of the process, so the test that needs it absent stands before
 * those that install it.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "core/InterfaceLanguage.h"
#include "core/RetranslationRegistry.h"

#include <QApplication>

class TestRetranslation : public QObject
{
    Q_OBJECT

    QStringList m_calls;
    // Just their addresses matter, as keys for the registry; the values are not used.
    int m_ownerA = 0;
    int m_ownerB = 0;
    int m_ownerC = 0;

private slots:
    void init()
    {
        // Callbacks left from an earlier test would otherwise run again and add to m_calls.
        // Unregistering an owner that has no entries does nothing, so this also works before the
        // first test.
        for (const void* owner :
            { (const void*)&m_ownerA, (const void*)&m_ownerB, (const void*)&m_ownerC })
            RetranslationRegistry::Unregister(owner);
        m_calls.clear();
    }

    void callbacksRunInRegistrationOrder()
    {
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a1"; }, &m_ownerA);
        RetranslationRegistry::RegisterHandler([this] { m_calls << "b"; }, &m_ownerB);
        // a2 has the same owner as a1 but still runs after b: entries are not grouped by owner.
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a2"; }, &m_ownerA);
        RetranslationRegistry::Translate(QStringLiteral("en"));
        QCOMPARE(m_calls, QStringList({ "a1", "b", "a2" }));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    }

    void unregisterRemovesEveryEntryOfTheOwner()
    {
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a1"; }, &m_ownerA);
        RetranslationRegistry::RegisterHandler([this] { m_calls << "b"; }, &m_ownerB);
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a2"; }, &m_ownerA);
        RetranslationRegistry::RegisterHandler([this] { m_calls << "c"; }, &m_ownerC);
        RetranslationRegistry::Unregister(&m_ownerA);
        RetranslationRegistry::Unregister(this); // never registered: nothing changes
        RetranslationRegistry::Translate(QStringLiteral("en"));
        QCOMPARE(m_calls, QStringList({ "b", "c" }));
    }

    void aCallbackMayUnregisterAndEmptyOnesAreSkipped()
    {
        // An entry without a function is accepted here and passed over when Translate runs.
        RetranslationRegistry::RegisterHandler(RetranslationRegistry::Callback(), &m_ownerB);
        RetranslationRegistry::RegisterHandler(
            [this] {
                m_calls << "a";
                // Removes the very entry that is running, so the registry has to bear a change to
                // its list in the middle of Translate.
                RetranslationRegistry::Unregister(&m_ownerA);
            },
            &m_ownerA);
        RetranslationRegistry::Translate(QStringLiteral("en"));
        // Finds just the empty entry left, so the one "a" is from the first call.
        RetranslationRegistry::Translate(QStringLiteral("en"));
        QCOMPARE(m_calls, QStringList({ "a" }));
    }

    void missingCatalogueStillRetranslates()
    {
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a"; }, &m_ownerA);
        // Has to be announced before the call that logs it. The test also fails if the message
        // does not come, so this checks the logging as well.
        QTest::ignoreMessage(QtDebugMsg, "Error loading translation \"zh\"");
        RetranslationRegistry::Translate(QStringLiteral("zh"));
        QCOMPARE(m_calls, QStringList({ "a" }));
    }

    // Without Qt's own catalogue its texts stay English; the log says which
    // catalogue is missing and where it was looked for.
    void aMissingQtCatalogueIsLogged()
    {
        nvclass::test::LogCapture log;
        const QString nowhere = nvclass::test::TestHome() + QStringLiteral("/no-translations");
        QVERIFY(!InterfaceLanguage::InstallQtCatalogue(nowhere));
        QVERIFY(log.contains(QStringLiteral("\"qt_zh_CN\" is not in \"%1\"").arg(nowhere)));
        // With no translation found, translate() gives back its source text. This holds as long as
        // no earlier test has installed the catalogue.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // With it, the texts Qt draws itself speak the interface's language:
    // the file dialogs' buttons, labels and filters, a text field's menu.
    void qtsOwnTextsSpeakTheInterfacesLanguage_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        // Context, source text and expected Chinese. Qt looks a text up within its context, so
        // "&Copy" is listed for both kinds of text field. The letter after & is the shortcut,
        // which the Chinese texts put in brackets at the end.
        const char* rows[][3] = {
            { "QPlatformTheme", "Cancel", "取消" },
            { "QPlatformTheme", "Open", "打开" },
            { "QFileDialog", "Look in:", "查找范围：" },
            { "QFileDialog", "All Files (*)", "所有文件 (*)" },
            { "QWidgetTextControl", "&Undo", "撤消(&U)" },
            { "QWidgetTextControl", "&Copy", "复制(&C)" },
            { "QWidgetTextControl", "&Paste", "粘贴(&P)" },
            { "QLineEdit", "&Copy", "复制(&C)" },
        };
        // The context is part of the row's name because the source text alone would name two rows
        // alike.
        for (const auto& row : rows)
            QTest::addRow("%s %s", row[0], row[1]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                  << QString::fromUtf8(row[2]);
    }

    void qtsOwnTextsSpeakTheInterfacesLanguage()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QVERIFY(InterfaceLanguage::InstallQtCatalogue());
        // A repeated call must report success again, as the catalogue is already in place.
        QVERIFY(InterfaceLanguage::InstallQtCatalogue()); // once installed, it stays
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), shown);
    }
};

NVCLASS_TEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
