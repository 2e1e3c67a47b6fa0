#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class ServiceRegistry;
class StoreRepository;

// Adds a delivery address or edits a saved one, with an area search whose suggestions (from the
// server's map search) fill the fields. Accepted when the address was saved, rejected otherwise.
class AddressEditorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 300;
    static const QStringList& fieldKeys();

    AddressEditorDialog(ServiceRegistry& services, std::optional<Json> address, QWidget* parent = nullptr);
    ~AddressEditorDialog() override;

    // Opens the editor over `from` and completes with true when the address was saved.
    static QCoro::Task<bool> edit(QWidget* from, ServiceRegistry& services, std::optional<Json> address = std::nullopt);

    // The first of the three checks that fails, or nothing.
    std::optional<QString> check() const;
    Json body() const;
    QCoro::Task<void> save();
    QCoro::Task<void> choose(Json suggestion);

    QLineEdit* field(const QString& key) const { return fields_.value(key); }
    QLineEdit* searchField() const { return search_; }
    QListWidget* suggestionList() const { return suggestions_; }
    QString label() const { return label_; }
    std::optional<double> latitude() const { return latitude_; }
    std::optional<double> longitude() const { return longitude_; }
    bool isSaving() const { return saving_; }

private:
    void searchTextEdited(const QString& text);
    QCoro::Task<void> runSearch(QString query);
    void showSuggestions(const std::vector<Json>& suggestions);
    void applyComponents(const Json& components, const QString& description);
    void setSearching(bool searching);

    ServiceRegistry& services_;
    std::optional<Json> address_;
    std::unique_ptr<StoreRepository> repository_;
    QHash<QString, QLineEdit*> fields_;
    QLineEdit* search_ = nullptr;
    QProgressBar* searching_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    std::vector<Json> suggestionRows_;
    QButtonGroup* labels_ = nullptr;
    QCheckBox* isDefault_ = nullptr;
    QPushButton* save_ = nullptr;
    QTimer* debounce_ = nullptr;
    QString label_ = QStringLiteral("Home");
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    quint64 searchSeq_ = 0;
    bool saving_ = false;
};
