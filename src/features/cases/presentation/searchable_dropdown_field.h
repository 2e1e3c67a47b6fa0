#pragma once

#include "core/widgets/material_icons.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;
class QPushButton;

// A labelled field showing one chosen text; pressing it opens a searchable picker sheet that also
// takes a value typed by the user. The field keeps no choice of its own: it reports each choice
// through valueChosen, and its owner shows the value it keeps with setValue.
class SearchableDropdownField : public QAbstractButton {
    Q_OBJECT
public:
    // `icon` is the Material Icons name of the field's symbol.
    SearchableDropdownField(const QString& label, QStringView icon, QStringList options,
                            std::optional<QString> value = std::nullopt, QWidget* parent = nullptr);

    QString label() const { return label_; }
    const QStringList& options() const { return options_; }
    void setOptions(QStringList options) { options_ = std::move(options); }
    // None or an empty text means nothing is chosen.
    std::optional<QString> value() const { return value_; }
    void setValue(std::optional<QString> value);
    bool hasChoice() const { return value_ && !value_->isEmpty(); }
    // The text the field shows: the value, or "Tap to select".
    QString shownText() const;

    // Opens the picker over the window and completes when it closes; a choice is reported
    // through valueChosen after the sheet has closed.
    QCoro::Task<void> openPicker();

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString label_;
    QString icon_;
    QStringList options_;
    std::optional<QString> value_;
};

// The options matching a search: all when the search is blank, else those containing it in any
// letter case, in their order.
class PickerOptionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { CheckedRole = Qt::UserRole + 1 };

    PickerOptionsModel(QStringList options, std::optional<QString> value, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setQuery(const QString& query);
    QString optionAt(int row) const;

    static QList<int> matching(const QStringList& options, const QString& query);

private:
    QStringList options_;
    std::optional<QString> value_;
    QList<int> rows_;
};

// The sheet of one picker: title and close, a search box, the matching options and a custom entry.
class DropdownPickerSheet : public QWidget {
    Q_OBJECT
public:
    DropdownPickerSheet(const QString& label, QStringList options, std::optional<QString> value,
                        QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    PickerOptionsModel* model() const { return model_; }

Q_SIGNALS:
    void selected(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const QString& value);
    void useCustom();

    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    PickerOptionsModel* model_ = nullptr;
    QLineEdit* custom_ = nullptr;
    QPushButton* use_ = nullptr;
};
