#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

// The table names that match the picker's filter, in table order.
class RemedyMatchModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setMatches(QList<int> matches);
    QString nameAt(int row) const;

private:
    QList<int> matches_;
};

// Browses the whole built-in remedy table. The filter applies on every key; the arrow keys move
// through the list from the filter field, Return picks the current name and Escape closes without
// one. The result is the chosen name (chosenName()) when accepted.
class RemedyPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemedyPickerDialog(const QString& initialQuery, QWidget* parent = nullptr);

    const QString& chosenName() const { return chosen_; }
    QLineEdit* filterField() const { return filter_; }
    QListView* list() const { return list_; }
    QString statusText() const;
    int matchCount() const { return model_->rowCount(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);
    void choose(const QString& name);

    QLineEdit* filter_ = nullptr;
    QAction* clear_ = nullptr;
    QLabel* status_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QPushButton* custom_ = nullptr;
    RemedyMatchModel* model_ = nullptr;
    QString chosen_;
};
