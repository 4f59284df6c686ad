#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The dialog card of a notice the user has to act on or acknowledge: a text
// and two buttons on a painted card, centred in the main window. It stays
// until one of its buttons closes it, and then deletes itself.
class NotifyUIV2 : public QFrame
{
    Q_OBJECT

public:
    // The card's kinds: the notices of removal, of the device check
    // invitation and of a second entry elsewhere.
    enum Kind
    {
        KindRemoved = 1,
        KindDeviceCheck = 4,
        KindEnteredElsewhere = 8
    };
    static constexpr QSize kSize { 360, 197 };

    explicit NotifyUIV2(QWidget* parent = nullptr);

    // Lays out and fills the card for `kind` with `text` and shows it; any
    // other kind only shows the card.
    void ShowNotice(int kind, const QString& text);

public slots:
    // Opens the customer-service page in the system browser.
    void OnContactSupportLinkJump();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetButtons(const QString& left, const QString& right);
    void OpenDeviceCheck();

    QLabel* m_pText;
    QPushButton* m_pLeftButton;
    QPushButton* m_pRightButton;
};
