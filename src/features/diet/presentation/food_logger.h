#pragma once

#include "core/json/json_util.h"
#include "features/diet/data/food_catalogue.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class Clock;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

// The built-in catalogue as a list model, in its listing order.
class FoodCatalogueModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FoodCatalogueModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    static const FoodEntry& entry(int row);
};

// The search field's query (not trimmed) and the chosen category.
class FoodFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setQuery(const QString& query);
    void setCategory(const QString& category);
    QString category() const { return category_; }
    // The catalogue rows that pass, in order.
    QList<int> sourceRows() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString query_;
    QString category_ = QStringLiteral("All");
};

// One catalogue row: the name in bold, the portion and the macronutrients under it, and the
// calories in a filled pill at the right.
class FoodRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QString macroLine(const FoodEntry& entry);
    static QString caloriesPill(const FoodEntry& entry);
};

// The serving dialog: one catalogue food, a meal slot and a multiplier.
class ServingDialog : public QDialog {
    Q_OBJECT
public:
    ServingDialog(const FoodEntry& entry, const QString& mealName, QWidget* parent = nullptr);

    QString slot() const { return slot_; }
    double multiplier() const { return multiplier_; }
    // The entry that "Add to Daily Log" logs.
    Json item(const QDateTime& nowUtc) const;

private:
    void recompute();

    FoodEntry entry_;
    QString slot_;
    double multiplier_ = 1.0;
    QLabel* energy_ = nullptr;
    QLabel* carbs_ = nullptr;
    QLabel* protein_ = nullptr;
    QLabel* fat_ = nullptr;
    QLabel* fiber_ = nullptr;
};

// "Food & Nutrition Logger": a catalogue search with a serving dialog, or a custom food form with
// the estimator. Hands back at most one entry through onFoodLogged, then closes its sheet; it
// never talks to the server.
class FoodSearchAndLogModal : public QWidget {
    Q_OBJECT
public:
    using OnFoodLogged = std::function<void(const Json&)>;

    FoodSearchAndLogModal(const Clock& clock, OnFoodLogged onFoodLogged, const QString& mealName,
                          QWidget* parent = nullptr);

    // Opens the logger in a sheet of 88 % of the window's height and completes when it closes.
    static QCoro::Task<void> open(QWidget* anyWidgetInWindow, const Clock& clock, OnFoodLogged onFoodLogged,
                                  const QString& mealName);

    bool isCustomMode() const { return customMode_; }
    void setCustomMode(bool on);
    QString customMealTiming() const { return customMealTiming_; }
    FoodFilterModel* filter() const { return filter_; }
    QListView* list() const { return list_; }

    // The serving dialog for a catalogue row (the row's place in the catalogue).
    QCoro::Task<void> showServingDialog(int catalogueRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCatalogue();
    QWidget* buildCustomForm();
    void filterFoods(const QString& query);
    void openCurrentRow();
    void autoCalculate();
    void quickPortion(const QString& portion);
    void fillNumbers(const QString& name, const QString& portion);
    void saveCustom();
    void log(const Json& item);

    const Clock& clock_;
    OnFoodLogged onFoodLogged_;
    QString mealName_;
    bool customMode_ = false;
    bool logged_ = false;
    QString customMealTiming_;

    QPushButton* modeButton_ = nullptr;
    QStackedWidget* modes_ = nullptr;
    QLineEdit* search_ = nullptr;
    FoodCatalogueModel* catalogue_ = nullptr;
    FoodFilterModel* filter_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QStackedWidget* listOrEmpty_ = nullptr;

    QLineEdit* name_ = nullptr;
    QLineEdit* portion_ = nullptr;
    QLineEdit* calories_ = nullptr;
    QLineEdit* protein_ = nullptr;
    QLineEdit* carbs_ = nullptr;
    QLineEdit* fat_ = nullptr;
    QLineEdit* fiber_ = nullptr;
    QPushButton* save_ = nullptr;
};
