#pragma once

#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ServiceRegistry;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The CareCoins loyalty rules editor. One component, shown as the platform console's tab and as a
// card of the store's settings; the two differ only in their texts and sizes.
class LoyaltyRulesEditor : public QWidget {
    Q_OBJECT
public:
    enum class Layout { PlatformTab, StoreCard };
    LoyaltyRulesEditor(ServiceRegistry& services, Layout layout, QWidget* parent = nullptr);

    // The body of a save from the six texts; none (with the reason) when one does not read as a
    // number of its kind.
    static std::optional<Json> body(const QStringList& texts, QString* problem);
    // The six texts a reply gives (a missing key keeps its default).
    static QStringList texts(const Json& reply);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> save();

    LoyaltyRulesRepository repository_;
    Layout layout_;
    QStackedWidget* stack_ = nullptr;
    QLabel* failureText_ = nullptr;
    QList<QLineEdit*> fields_;
    QPushButton* save_ = nullptr;
    QLabel* problem_ = nullptr;
    bool saving_ = false;
};
