#include "TestEnv.h"

#include "core/RetranslationRegistry.h"

#include <QApplication>

class TestRetranslation : public QObject
{
    Q_OBJECT

    QStringList m_calls;
    int m_ownerA = 0;
    int m_ownerB = 0;
    int m_ownerC = 0;

private slots:
    void init()
    {
        for (const void* owner :
            { (const void*)&m_ownerA, (const void*)&m_ownerB, (const void*)&m_ownerC })
            RetranslationRegistry::Unregister(owner);
        m_calls.clear();
    }

    void callbacksRunInRegistrationOrder()
    {
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a1"; }, &m_ownerA);
        RetranslationRegistry::RegisterHandler([this] { m_calls << "b"; }, &m_ownerB);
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
        RetranslationRegistry::RegisterHandler(RetranslationRegistry::Callback(), &m_ownerB);
        RetranslationRegistry::RegisterHandler(
            [this] {
                m_calls << "a";
                RetranslationRegistry::Unregister(&m_ownerA);
            },
            &m_ownerA);
        RetranslationRegistry::Translate(QStringLiteral("en"));
        RetranslationRegistry::Translate(QStringLiteral("en"));
        QCOMPARE(m_calls, QStringList({ "a" }));
    }

    void missingCatalogueStillRetranslates()
    {
        RetranslationRegistry::RegisterHandler([this] { m_calls << "a"; }, &m_ownerA);
        QTest::ignoreMessage(QtDebugMsg, "Error loading translation \"zh\"");
        RetranslationRegistry::Translate(QStringLiteral("zh"));
        QCOMPARE(m_calls, QStringList({ "a" }));
    }
};

NVCLASS_TEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
