/*
 * Checks that an installer is accepted only when its bytes match a published SHA-256, or when a
 * secure transfer with a known length stands in for the missing hash. The tests write a small
 * properties text and a fake installer into a temporary directory, read the text back with
 * ReadPublished, and hand the result to Mismatch. An empty verdict means the installer passes;
 * otherwise its first words tell which check failed. The tests share one directory, one file
 * counter and one constant installer content, and do not depend on the order they run in.
 */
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
    // Grows over all tests and data rows, since they run on the same object, so no two written
    // files share a path.
    int m_files = 0;
    // 18 bytes repeated 100 times give 1800 bytes, the length the size cases below are built
    // around.
    const QByteArray m_installer = QByteArray("NvClass installer\n").repeated(100);

    // Every file gets a name of its own: the settings reader caches files by
    // name.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString::number(++m_files) + name);
        // The local QFile flushes and closes when it goes out of scope, so the content is on disk
        // before the caller uses the path. A failed open or a short write gives an empty path.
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
        // A null value leaves the whole line out, while an empty but non-null one would still
        // write the key with nothing after it.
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
        QTest::addColumn<bool>("passes"); // fetched over plain http
        const QByteArray size = QByteArray::number(m_installer.size());
        // The columns valid and passes differ on purpose: valid needs both a usable size and a
        // usable hash, while passing needs only the hash.
        QTest::newRow("both") << size << sha256Hex() << true << true;
        QTest::newRow("hash in capitals") << size << sha256Hex().toUpper() << true << true;
        // The hash alone proves the bytes.
        QTest::newRow("no size") << QByteArray() << sha256Hex() << false << true;
        QTest::newRow("size not a number") << QByteArray("big") << sha256Hex() << false << true;
        QTest::newRow("negative size") << QByteArray("-1") << sha256Hex() << false << true;
        // Without a hash nothing proves what came over plain http.
        QTest::newRow("no hash") << size << QByteArray() << false << false;
        QTest::newRow("short hash") << size << sha256Hex().left(40) << false << false;
        // 64 characters is the right length for a SHA-256 in hex, so only the digits themselves
        // can cause the rejection.
        QTest::newRow("hash not hex") << size << QByteArray(64, 'z') << false << false;
    }

    void thePublishedValuesAreRead()
    {
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, hash);
        QFETCH(bool, valid);
        QFETCH(bool, passes);
        const QString path = write(QStringLiteral("narvi-mac.properties"), description(size, hash));
        const InstallerCheck::Published published = InstallerCheck::ReadPublished(path);
        QCOMPARE(published.valid(), valid);
        const QString installer = write(QStringLiteral("NvClass.pkg"), m_installer);
        // No transfer details are given here, so a matching size without a hash is not enough to
        // pass.
        const QString verdict = InstallerCheck::Mismatch(installer, published);
        QVERIFY2(verdict.isEmpty() == passes, qPrintable(verdict));
    }

    // Without a published hash the transfer vouches for the installer: over
    // https (the network layer verified the certificate) with the whole
    // length it announced, or the published size.
    void withoutAHashTheTransferMustVouch_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("publishedSize");
        QTest::addColumn<QString>("mismatch"); // the start of the verdict; empty: passes
        const qint64 length = m_installer.size();
        QTest::newRow("https, announced length") << true << length << qint64(-1) << "";
        QTest::newRow("https, published size") << true << qint64(-1) << length << "";
        // The transfer announced 1801 bytes but the file has 1800.
        QTest::newRow("https, cut short") << true << length + 1 << qint64(-1) << "size";
        // The announced length fits, yet the published 1801 does not: one matching length must not
        // hide a conflict with the other.
        QTest::newRow("https, other size published") << true << length << length + 1 << "size";
        // Here -1 means unknown. With neither length known, a secure connection cannot show that
        // the file is complete.
        QTest::newRow("https, no length at all") << true << qint64(-1) << qint64(-1) << "no sha256";
        // Both lengths match, so the missing https alone decides.
        QTest::newRow("plain http") << false << length << length << "no sha256";
    }

    void withoutAHashTheTransferMustVouch()
    {
        QFETCH(bool, secure);
        QFETCH(qint64, announced);
        QFETCH(qint64, publishedSize);
        QFETCH(QString, mismatch);
        // Only the size is set, which leaves the hash unpublished and makes Mismatch turn to the
        // transfer.
        InstallerCheck::Published published;
        published.size = publishedSize;
        InstallerCheck::Transfer transfer;
        transfer.secure = secure;
        transfer.announcedLength = announced;
        const QString installer = write(QStringLiteral("NvClass.pkg"), m_installer);
        const QString verdict = InstallerCheck::Mismatch(installer, published, transfer);
        // Every string starts with the empty string, so rows that should pass need the separate
        // isEmpty check; startsWith alone would accept any verdict.
        QVERIFY2(mismatch.isEmpty() ? verdict.isEmpty() : verdict.startsWith(mismatch),
            qPrintable(verdict));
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
        // With 1799 bytes both size and hash are wrong; the expected verdict fixes that the size
        // is reported first.
        QTest::newRow("cut short") << m_installer.left(m_installer.size() - 1) << "size";
        QByteArray tampered = m_installer;
        // Replaces one letter in a copy and keeps the length at 1800, so only the hash can reveal
        // the change.
        tampered[10] = 'X';
        QTest::newRow("same size, other bytes") << tampered << "sha256";
    }

    void onlyThePublishedInstallerPasses()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mismatch);
        // The local variable hides the method of the same name, hence the explicit this-> in the
        // call.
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
        // The description is complete and correct, so the absent file is the only possible cause
        // of the verdict. Its wording is left open.
        QVERIFY(!InstallerCheck::Mismatch(
            m_dir.filePath(QStringLiteral("gone.pkg")), InstallerCheck::ReadPublished(description))
                     .isEmpty());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a source file
// rather than a header.
NVCLASS_TEST_MAIN_CORE(TestInstallerCheck)
#include "tst_installercheck.moc"
