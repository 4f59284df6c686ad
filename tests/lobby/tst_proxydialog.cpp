/*
 * Drives a real ProxyDialog through its named child widgets and checks where a confirmed proxy
 * ends up: the user defaults, the secret store and the proxy QNetworkProxy holds for the whole
 * application. Before each test, and before each data row, init() puts these three back to an
 * empty start, so results do not depend on the order of the tests. The tests type and click as a
 * user would, then read the stores directly or open a second dialog on them. One test leaves the
 * dialog out: it writes the stored values by hand and calls ProxySettings::ApplyStored(), which
 * has to understand the same keys.
 */
#include "TestEnv.h"

#include "core/Resources.h"
#include "lobby/ProxyDialog.h"
#include "lobby/ProxySettings.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The connection settings: what the form shows, what confirming stores and
// the proxy it makes the application's.
class TestProxyDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemorySecretStore> m_secrets;

    // Looks through the dialog's whole widget tree by object name and gives null when no child has
    // both that name and the type T. Most callers use the result at once, so an object renamed in
    // the form has to be renamed here too.
    template <typename T> static T* find(ProxyDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }

    // The widgets that follow the enable box. The box itself is left out, since it has to stay
    // usable to switch the others on.
    static QList<QWidget*> inputs(ProxyDialog& dialog)
    {
        return { find<QLineEdit>(dialog, "editAddress"), find<QLineEdit>(dialog, "editPort"),
            find<QLineEdit>(dialog, "editUserName"), find<QLineEdit>(dialog, "editPassword"),
            find<QComboBox>(dialog, "comboBox") };
    }

    // Texts go to the fields by position, and a shorter list leaves the later fields untouched:
    // one text changes the address, two change address and port. More than four would run past the
    // names. The fields must be enabled, because a disabled widget ignores typed keys.
    static void fill(ProxyDialog& dialog, const QStringList& texts)
    {
        const char* names[] = { "editAddress", "editPort", "editUserName", "editPassword" };
        for (int i = 0; i < texts.size(); ++i) {
            QLineEdit* edit = find<QLineEdit>(dialog, names[i]);
            // Typing adds to what is there, so without this the second fill() in
            // aPortOutsideTheRangeIsRefused() would append 3128 to the refused port.
            edit->clear();
            QTest::keyClicks(edit, texts[i]);
        }
    }

    // Clicks the button instead of calling accept() or reject(), so the dialog's own answer to the
    // press is tested, including an OK that it refuses.
    static void press(ProxyDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(
            find<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
    }

    // The raw bytes, not single keys, so that a password written under any key or section would be
    // found. A file that cannot be opened reads as empty.
    static QByteArray settingsFile()
    {
        QFile file(UserDefaultsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        // Has to come before the first init(), which deletes whatever file UserDefaultsFile()
        // names.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/proxy.ini"));
    }

    void init()
    {
        QFile::remove(UserDefaultsFile());
        m_secrets = std::make_unique<MemorySecretStore>();
        // The store is handed over as a plain pointer while m_secrets keeps owning it. The dialogs
        // are locals of the test functions, so they are gone before cleanup() releases it.
        SecretStore::SetInstance(m_secrets.get());
        // The application proxy belongs to the process and would otherwise carry over from the
        // test before.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void cleanup() { m_secrets.reset(); }

    void aFirstOpeningOffersNoProxyAndDisabledInputs()
    {
        ProxyDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("连接设置"));
        QVERIFY(!find<QCheckBox>(dialog, "checkProxyStatus")->isChecked());
        QCOMPARE(find<QComboBox>(dialog, "comboBox")->currentText(), QStringLiteral("不使用代理"));
        for (QWidget* input : inputs(dialog)) {
            QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
            // The combo box is among the inputs too but is no line edit, so the cast gives null
            // and the text check is skipped.
            if (auto* edit = qobject_cast<QLineEdit*>(input))
                QVERIFY(edit->text().isEmpty());
        }
    }

    // A hint must not pass for a typed value, nor a disabled field for one
    // waiting for input.
    void hintsAndDisabledFieldsLookTheirPart()
    {
        ProxyDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = find<QCheckBox>(dialog, "checkProxyStatus");
        // Reads the colour as drawn, not from the palette, so that a style sheet that overrides
        // the palette is seen as well.
        const auto background = [](QLineEdit* edit) {
            // Right of any text, inside the border.
            return edit->grab().toImage().pixelColor(edit->width() - 6, edit->height() / 2);
        };
        // Goes by type and not through inputs(), so a line edit added to the form later is checked
        // without a change here.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            QVERIFY(!edit->isEnabled());
            QVERIFY2(background(edit) != QColor(Qt::white), qPrintable(edit->objectName()));
        }
        box->click();
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            QVERIFY(edit->isEnabled());
            QCOMPARE(background(edit), QColor(Qt::white));
            const QColor hint = edit->palette().color(QPalette::PlaceholderText);
            // 0x99 is 153 of 255, which keeps the hint clearly lighter than the black of typed
            // text. Full opacity is required because a translucent colour would mix with the
            // background, and its own grey value would not be the one on screen.
            QVERIFY2(qGray(hint.rgb()) >= 0x99 && hint.alpha() == 255,
                qPrintable(edit->objectName() + QLatin1Char(' ') + hint.name()));
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::black));
        }
        // Makes sure there is a hint to be seen at all; the colour checks above would pass with no
        // placeholder set.
        QVERIFY(!find<QLineEdit>(dialog, "editAddress")->placeholderText().isEmpty());
    }

    // The labels of the password group lie on the group's panel, not on
    // boxes of their own.
    void theGroupsLabelsHaveNoBoxes()
    {
        ProxyDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // One picture of the whole dialog, so that points in different widgets are read in the
        // same coordinates.
        const QImage picture = dialog.grab().toImage();
        for (const char* name : { "label_3", "label_4" }) {
            QLabel* label = find<QLabel>(dialog, name);
            QVERIFY(label && label->isVisible());
            // Above the text at the label's right end, and in the space
            // between the label and its field.
            const QPoint inside = label->mapTo(&dialog, QPoint(label->width() - 1, 1));
            const QPoint beside = inside + QPoint(8, 0);
            // Guards the comparison below: if the second point still lay on the label, both pixels
            // would come from the same widget and would match even with a box drawn. A label's
            // geometry is in its parent's coordinates, hence the mapping.
            QVERIFY(!label->geometry().contains(label->parentWidget()->mapFrom(&dialog, beside)));
            QCOMPARE(picture.pixelColor(inside), picture.pixelColor(beside));
        }
    }

    // Unticking disables the fields but leaves their text, so a user can switch the proxy off and
    // on again without retyping it.
    void theEnableBoxSwitchesTheInputsWithoutClearingThem()
    {
        ProxyDialog dialog;
        dialog.show();
        auto* box = find<QCheckBox>(dialog, "checkProxyStatus");
        box->click();
        for (QWidget* input : inputs(dialog))
            QVERIFY(input->isEnabled());
        fill(dialog, { QStringLiteral("proxy.local") });
        box->click();
        for (QWidget* input : inputs(dialog))
            QVERIFY(!input->isEnabled());
        QCOMPARE(find<QLineEdit>(dialog, "editAddress")->text(), QStringLiteral("proxy.local"));
    }

    // The mode is the row of the combo box: 0 for no proxy, 1 for SOCKS5, 2 for HTTP. A proxy is
    // applied when the box is ticked and the mode is not 0. The applied port is compared just for
    // rows with a real proxy, so the 0 in the others is a filler.
    void confirmingStoresAndAppliesTheProxy_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("type"); // QNetworkProxy::ProxyType
        QTest::addColumn<int>("appliedPort");
        QTest::newRow("socks5") << true << 1 << "1080" << int(QNetworkProxy::Socks5Proxy) << 1080;
        QTest::newRow("http") << true << 2 << "3128" << int(QNetworkProxy::HttpProxy) << 3128;
        QTest::newRow("enabled without a mode")
            << true << 0 << "1080" << int(QNetworkProxy::NoProxy) << 0;
        QTest::newRow("not enabled") << false << 1 << "1080" << int(QNetworkProxy::NoProxy) << 0;
        // Not used, so not checked.
        QTest::newRow("not enabled, port out of range")
            << false << 1 << "70000" << int(QNetworkProxy::NoProxy) << 0;
        QTest::newRow("no mode, port not a number")
            << true << 0 << "socks" << int(QNetworkProxy::NoProxy) << 0;
    }

    void confirmingStoresAndAppliesTheProxy()
    {
        QFETCH(bool, enabled);
        QFETCH(int, mode);
        QFETCH(QString, port);
        QFETCH(int, type);
        QFETCH(int, appliedPort);
        const QString password = QStringLiteral("s3cr3t-proxy");
        {
            // The inner scope destroys this dialog before the second one opens, so what that one
            // shows can only have come through the stores.
            ProxyDialog dialog;
            dialog.show();
            // Ticked first whatever the row says, because disabled fields take no typing. The
            // row's own state is set after fill().
            find<QCheckBox>(dialog, "checkProxyStatus")->setChecked(true);
            find<QComboBox>(dialog, "comboBox")->setCurrentIndex(mode);
            fill(
                dialog, { QStringLiteral("proxy.local"), port, QStringLiteral("alice"), password });
            find<QCheckBox>(dialog, "checkProxyStatus")->setChecked(enabled);
            press(dialog, QDialogButtonBox::Ok);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QNetworkProxy applied = QNetworkProxy::applicationProxy();
        QCOMPARE(int(applied.type()), type);
        if (type != QNetworkProxy::NoProxy) {
            QCOMPARE(applied.hostName(), QStringLiteral("proxy.local"));
            QCOMPARE(int(applied.port()), appliedPort);
            QCOMPARE(applied.user(), QStringLiteral("alice"));
            QCOMPARE(applied.password(), password);
        }
        // Mode, status and port are stored as entered even when no proxy is applied. In the row
        // with the box unticked and port 70000, the settings keep 70000 while the application has
        // no proxy.
        QCOMPARE(UserDefaultsText(QStringLiteral("proxyType")), QString::number(mode));
        // The same numbers as Qt::Checked (2) and Qt::Unchecked (0); there is no 1 here for a box
        // with two states.
        QCOMPARE(UserDefaultsText(QStringLiteral("proxyStatus")),
            enabled ? QStringLiteral("2") : QStringLiteral("0"));
        QCOMPARE(UserDefaultsText(QStringLiteral("ss5Port")), port);
        // The password goes to the secret store, and the settings file must not hold it in plain
        // text anywhere.
        QCOMPARE(m_secrets->Secret(QStringLiteral("ss5Pwd")), password);
        QVERIFY(!settingsFile().contains(password.toUtf8()));

        // Opened again, the form shows what was confirmed.
        ProxyDialog again;
        QCOMPARE(find<QCheckBox>(again, "checkProxyStatus")->isChecked(), enabled);
        QCOMPARE(find<QComboBox>(again, "comboBox")->currentIndex(), mode);
        QCOMPARE(find<QLineEdit>(again, "editAddress")->text(), QStringLiteral("proxy.local"));
        QCOMPARE(find<QLineEdit>(again, "editPort")->text(), port);
        QCOMPARE(find<QLineEdit>(again, "editUserName")->text(), QStringLiteral("alice"));
        QCOMPARE(find<QLineEdit>(again, "editPassword")->text(), password);
        for (QWidget* input : inputs(again))
            QCOMPARE(input->isEnabled(), enabled);
    }

    // A port the network layer cannot use would be applied as 0 and every
    // request would fail: the dialog says so and keeps everything as it was.
    void aPortOutsideTheRangeIsRefused_data()
    {
        // The rows use modes 1 and 2, since with mode 0 the port is not checked. The check has to
        // come before the number is narrowed to 16 bits: 65536 would become 0, but 70000 would
        // become 4464 and look like a usable port.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("port");
        QTest::newRow("above 65535") << 1 << "70000";
        QTest::newRow("65536, 0 in 16 bits") << 2 << "65536";
        QTest::newRow("0") << 2 << "0";
        QTest::newRow("negative") << 1 << "-1";
        QTest::newRow("not a number") << 1 << "socks";
        QTest::newRow("empty") << 2 << "";
    }

    void aPortOutsideTheRangeIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(QString, port);
        // Differs from the no-proxy state init() sets, so both clearing the proxy and replacing it
        // would be noticed.
        const QNetworkProxy before(QNetworkProxy::HttpProxy, QStringLiteral("kept.local"), 8080);
        QNetworkProxy::setApplicationProxy(before);
        ProxyDialog dialog;
        dialog.show();
        auto* message = find<QLabel>(dialog, "labelPortError");
        // isHidden() asks for the label's own state, while isVisible() would also be false if just
        // the dialog were not on screen.
        QVERIFY(message->isHidden());
        find<QCheckBox>(dialog, "checkProxyStatus")->setChecked(true);
        find<QComboBox>(dialog, "comboBox")->setCurrentIndex(mode);
        fill(dialog, { QStringLiteral("proxy.local"), port });
        press(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.isVisible());
        QVERIFY(message->isVisible());
        QVERIFY(message->text().contains(QStringLiteral("65535")));
        QCOMPARE(QNetworkProxy::applicationProxy(), before);
        // init() removed the file, so an empty text means the refused OK wrote no status.
        QVERIFY(UserDefaultsText(QStringLiteral("proxyStatus")).isEmpty());

        // Mended, it is taken.
        fill(dialog, { QStringLiteral("proxy.local"), QStringLiteral("3128") });
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QNetworkProxy::applicationProxy().port(), quint16(3128));
    }

    // Each row stores a single key and leaves the others absent, so the remaining expected values
    // are the form's defaults: an empty port, mode 0 and an unticked box. A value that makes no
    // sense falls back to that default.
    void storedSettingsAreShownAsFarAsTheyMakeSense_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("enabled");
        // A one-digit port is a port: it must not vanish from the form (and
        // so from the settings at the next confirm).
        QTest::newRow("one-digit port") << "ss5Port"
                                        << "8"
                                        << "8" << 0 << false;
        QTest::newRow("mode beyond the list") << "proxyType"
                                              << "7"
                                              << "" << 0 << false;
        QTest::newRow("mode not a number") << "proxyType"
                                           << "socks"
                                           << "" << 0 << false;
        QTest::newRow("status not a number") << "proxyStatus"
                                             << "on"
                                             << "" << 0 << false;
    }

    void storedSettingsAreShownAsFarAsTheyMakeSense()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, port);
        QFETCH(int, mode);
        QFETCH(bool, enabled);
        // Stored before the dialog is built. The form is then read without show(), so it has to be
        // filled by the constructor.
        SetUserDefaultsText(key, stored);
        ProxyDialog dialog;
        QCOMPARE(find<QLineEdit>(dialog, "editPort")->text(), port);
        QCOMPARE(find<QComboBox>(dialog, "comboBox")->currentIndex(), mode);
        QCOMPARE(find<QCheckBox>(dialog, "checkProxyStatus")->isChecked(), enabled);
    }

    // What start-up applies before its first request.
    void theStoredProxyIsAppliedAtStart_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("type"); // QNetworkProxy::ProxyType applied
        QTest::newRow("http") << "2"
                              << "2"
                              << "3128" << int(QNetworkProxy::HttpProxy);
        QTest::newRow("socks5") << "2"
                                << "1"
                                << "1080" << int(QNetworkProxy::Socks5Proxy);
        QTest::newRow("not enabled") << "0"
                                     << "2"
                                     << "3128" << int(QNetworkProxy::NoProxy);
        QTest::newRow("enabled without a mode") << "2"
                                                << "0"
                                                << "3128" << int(QNetworkProxy::NoProxy);
        // OK refuses such a port and waits for a better one; at start there is no form to correct
        // it in, so the result is no proxy.
        QTest::newRow("no usable port") << "2"
                                        << "2"
                                        << "70000" << int(QNetworkProxy::NoProxy);
    }

    void theStoredProxyIsAppliedAtStart()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(QString, port);
        QFETCH(int, type);
        // Written key by key without the dialog, which pins the names and text formats that the
        // dialog and ApplyStored() share. The password is put in the secret store, where the
        // dialog keeps it.
        SetUserDefaultsText(QStringLiteral("ss5Address"), QStringLiteral("proxy.local"));
        SetUserDefaultsText(QStringLiteral("ss5Port"), port);
        SetUserDefaultsText(QStringLiteral("ss5Id"), QStringLiteral("alice"));
        SetUserDefaultsText(QStringLiteral("proxyType"), mode);
        SetUserDefaultsText(QStringLiteral("proxyStatus"), status);
        m_secrets->Write(QStringLiteral("ss5Pwd"), QStringLiteral("s3cr3t-proxy"));
        ProxySettings::ApplyStored();
        const QNetworkProxy applied = QNetworkProxy::applicationProxy();
        QCOMPARE(int(applied.type()), type);
        if (type == QNetworkProxy::NoProxy)
            return;
        QCOMPARE(applied.hostName(), QStringLiteral("proxy.local"));
        // Rows that get this far have a port within 16 bits, so the narrowing changes nothing; the
        // 70000 row has returned above.
        QCOMPARE(applied.port(), quint16(port.toUInt()));
        QCOMPARE(applied.user(), QStringLiteral("alice"));
        QCOMPARE(applied.password(), QStringLiteral("s3cr3t-proxy"));
    }

    void cancelKeepsTheSettingsAndTheProxy()
    {
        const QNetworkProxy before(QNetworkProxy::HttpProxy, QStringLiteral("kept.local"), 8080);
        QNetworkProxy::setApplicationProxy(before);
        // Unlike the address typed below, so a cancel that saved the form would show.
        SetUserDefaultsText(QStringLiteral("ss5Address"), QStringLiteral("stored.local"));
        ProxyDialog dialog;
        dialog.show();
        find<QCheckBox>(dialog, "checkProxyStatus")->setChecked(true);
        fill(dialog,
            { QStringLiteral("typed.local"), QStringLiteral("1"), QStringLiteral("bob"),
                QStringLiteral("pw") });
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(UserDefaultsText(QStringLiteral("ss5Address")), QStringLiteral("stored.local"));
        QVERIFY(UserDefaultsText(QStringLiteral("proxyStatus")).isEmpty());
        QVERIFY(m_secrets->Secret(QStringLiteral("ss5Pwd")).isEmpty());
        QCOMPARE(QNetworkProxy::applicationProxy(), before);
    }
};

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp and not
// in a header.
NVCLASS_TEST_MAIN(TestProxyDialog)
#include "tst_proxydialog.moc"
