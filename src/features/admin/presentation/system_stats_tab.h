#pragma once

#include <QList>
#include <QWidget>

class PlatformAdminState;
class QLabel;
class QPushButton;

// "System Stats": ten figure cards of the platform's records, from the console's last load.
class SystemStatsTab : public QWidget {
    Q_OBJECT
public:
    explicit SystemStatsTab(PlatformAdminState& state, QWidget* parent = nullptr);
    void refresh();

private:
    PlatformAdminState& state_;
    QList<QLabel*> values_;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
};
