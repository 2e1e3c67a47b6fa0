#pragma once

#include <QFrame>

class CoinBalanceState;
class QLabel;
class QPushButton;
class QToolButton;

// The bar above every portal page: the logo, the selected page's title, the coin chip and the
// referral, cart and profile shortcuts. The coin balance comes from the portal's loader, which
// polls it whichever page shows.
class PortalTopBar : public QFrame {
    Q_OBJECT
public:
    PortalTopBar(CoinBalanceState& coins, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setCartCount(int count);
    QString coinText() const;

    static QString coinLabel(qint64 coins) { return QString::number(coins) + QStringLiteral(" Coins"); }

Q_SIGNALS:
    void openReferral();
    void openCart();
    void openProfile();

private:
    void showCoins();

    CoinBalanceState& coins_;
    QLabel* title_ = nullptr;
    QPushButton* coinChip_ = nullptr;
    QToolButton* cart_ = nullptr;
    QLabel* cartBadge_ = nullptr;
};
