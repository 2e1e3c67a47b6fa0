#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QListView;
class QLabel;
class QToolButton;

// The rows of a searchable pick list: the entries that contain the query (in the caller's order)
// and, above them, a write-in row offering the typed text whenever no entry equals it.
class SelectionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { WriteInRole = Qt::UserRole + 1, MarkedRole };

    SelectionListModel(QStringList entries, QString currentValue, QObject* parent = nullptr);

    // Filters by the typed text: trimmed, compared without regard to letter case.
    void setQuery(const QString& typed);
    QString writeIn() const { return writeIn_; }
    bool hasWriteInRow() const { return !writeIn_.isEmpty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The text a row hands back when chosen.
    QString valueAt(int row) const;

private:
    QStringList entries_;
    QStringList lowered_;
    QString current_;
    QList<int> shown_;   // indices into entries_
    QString writeIn_;
};

// A modal dialog that picks one entry of a long list by typing part of it, or keeps the typed
// text when no entry fits. The search field has the focus; Up and Down move through the rows,
// Return takes the highlighted row, Escape and the close button leave without a choice.
class SearchableSelectionDialog : public QDialog {
    Q_OBJECT
public:
    SearchableSelectionDialog(QWidget* parent, const QString& title, const QStringList& entries, const QString& currentValue);

    // Opens the dialog over parent (open(), no nested loop) and completes with the chosen entry,
    // the typed text, or nothing when it was closed without a choice.
    static QCoro::Task<std::optional<QString>> pick(QWidget* parent, QString title, QStringList entries,
                                                    QString currentValue);

    QString chosen() const { return chosen_; }
    SelectionListModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSearchChanged(const QString& text);
    void choose(int row);

    SelectionListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QString chosen_;
};
