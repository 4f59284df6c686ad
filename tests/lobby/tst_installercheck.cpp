#include "TestEnv.h"

#include "lobby/InstallerCheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

// The downloaded installer against what the update description publishes.
class TestInstallerCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    const QByteArray m_installer = QByteArray("NvClass installer\n").repeated(100);

    // Every file gets a name of its own: the settings reader caches files by
    // name.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString::number(++m_files) + name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    QByteArray sha256Hex() const
    {
        return QCryptographicHash::hash(m_installer, QCryptographicHash::Sha256).toHex();
    }

    QByteArray description(const QByteArray& size, const QByteArray& hash) const
    {
        QByteArray text = "update.version=2.1.0\nupdate.server.url=http://h/dl/NvClass-2.1.0.pkg\n";
        if (!size.isNull())
            text += "update.size=" + size + "\n";
        if (!hash.isNull())
            text += "update.sha256=" + hash + "\n";
        return text;
    }

private slots:
    void thePublishedValuesAreRead_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<bool>("valid");
        const QByteArray size = QByteArray::number(m_installer.size());
        QTest::newRow("both") << size << sha256Hex() << true;
        QTest::newRow("hash in capitals") << size << sha256Hex().toUpper() << true;
        QTest::newRow("no size") << QByteArray() << sha256Hex() << false;
        QTest::newRow("no hash") << size << QByteArray() << false;
        QTest::newRow("size not a number") << QByteArray("big") << sha256Hex() << false;
        QTest::newRow("negative size") << QByteArray("-1") << sha256Hex() << false;
        QTest::newRow("short hash") << size << sha256Hex().left(40) << false;
        QTest::newRow("hash not hex") << size << QByteArray(64, 'z') << false;
    }

    void thePublishedValuesAreRead()
    {
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, hash);
        QFETCH(bool, valid);
        const QString path = write(QStringLiteral("narvi-mac.properties"), description(size, hash));
        const InstallerCheck::Published published = InstallerCheck::ReadPublished(path);
        QCOMPARE(published.valid(), valid);
        if (!valid) {
            // Nothing usable is published, so no installer can pass.
            const QString installer = write(QStringLiteral("NvClass.pkg"), m_installer);
            QVERIFY(!InstallerCheck::Mismatch(installer, published).isEmpty());
        }
    }

    void aMissingDescriptionPublishesNothing()
    {
        QVERIFY(!InstallerCheck::ReadPublished(m_dir.filePath(QStringLiteral("absent"))).valid());
    }

    void onlyThePublishedInstallerPasses_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mismatch"); // the start of the verdict
        QTest::newRow("as published") << m_installer << "";
        QTest::newRow("cut short") << m_installer.left(m_installer.size() - 1) << "size";
        QByteArray tampered = m_installer;
        tampered[10] = 'X';
        QTest::newRow("same size, other bytes") << tampered << "sha256";
    }

    void onlyThePublishedInstallerPasses()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mismatch);
        const QString description = write(QStringLiteral("narvi-mac.properties"),
            this->description(QByteArray::number(m_installer.size()), sha256Hex()));
        const QString installer = write(QStringLiteral("NvClass.pkg"), content);
        const QString verdict
            = InstallerCheck::Mismatch(installer, InstallerCheck::ReadPublished(description));
        QVERIFY2(mismatch.isEmpty() ? verdict.isEmpty() : verdict.startsWith(mismatch),
            qPrintable(verdict));
    }

    void aMissingInstallerFails()
    {
        const QString description = write(QStringLiteral("narvi-mac.properties"),
            this->description(QByteArray::number(m_installer.size()), sha256Hex()));
        QVERIFY(!InstallerCheck::Mismatch(
            m_dir.filePath(QStringLiteral("gone.pkg")), InstallerCheck::ReadPublished(description))
                     .isEmpty());
    }
};

NVCLASS_TEST_MAIN_CORE(TestInstallerCheck)
#include "tst_installercheck.moc"
