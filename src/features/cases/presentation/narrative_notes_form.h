#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class ClickCard;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SearchableDropdownField;
class ServiceRegistry;

// The structured case-taking form of one case: the symptoms recorded so far, and an entry panel
// that describes one symptom by thirteen picker fields. On the pseudo case "quick_repertory" the
// symptoms live only in the form and are never sent.
class NarrativeNotesForm : public QWidget {
    Q_OBJECT
public:
    NarrativeNotesForm(ServiceRegistry& services, const QString& clinicId, const QString& caseId, QWidget* parent = nullptr);

    static constexpr const char* kQuickRepertory = "quick_repertory";

    enum Field {
        Complaint,
        Location,
        Sensation,
        Intensity,
        Duration,
        Onset,
        Triggers,
        Frequency,
        Timing,
        Aggravation,
        Amelioration,
        Concomitants,
        Associated,
        FieldCount
    };
    // The key of the field in a symptom.
    static const char* bodyKey(Field field);
    // "location: Knee • sensation: Burning" from a symptom's twelve qualifying keys.
    static QString summary(const Json& symptom);

    const QString& caseId() const { return caseId_; }
    bool isPseudoCase() const { return caseId_ == QLatin1String(kQuickRepertory); }
    bool isLoading() const { return loading_; }
    bool isExpanded() const { return expanded_; }
    const std::vector<Json>& symptoms() const { return symptoms_; }
    const std::optional<QString>& editingId() const { return editingId_; }
    std::optional<QString> value(Field field) const { return values_[field]; }
    QStringList options(Field field) const;
    const std::vector<Json>& relatedRubrics() const { return relatedRubrics_; }
    const std::optional<QString>& documentationNotice() const { return notice_; }
    SearchableDropdownField* field(Field field) const { return fields_[field]; }
    // The body that saving would send now.
    Json body() const;
    // The badge of the detail section: "RECOMMENDED" or "<n> entered".
    QString detailBadge() const;

    // A choice in a picker, as if the user made it there.
    void choose(Field field, const QString& value);
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void edit(const Json& symptom);
    void duplicate(const Json& symptom);
    QCoro::Task<void> remove(QString id);
    void clear();

private:
    QCoro::Task<void> mergeServerOptions(QString complaint);
    void complaintChanged(const QString& value);
    void refreshFields();
    void refreshSymptoms();
    void refreshPanel();
    void setLoading(bool loading);

    ServiceRegistry& services_;
    QString clinicId_;
    QString caseId_;
    bool loading_ = true;
    bool saving_ = false;
    bool expanded_ = true;
    bool detailsOpen_ = false;
    bool focusedOnce_ = false;
    std::vector<Json> symptoms_;
    std::optional<QString> editingId_;
    std::array<std::optional<QString>, FieldCount> values_;
    QStringList complaintOptions_;
    QStringList locationOptions_;
    QStringList sensationOptions_;
    QStringList concomitantOptions_;
    QStringList aggravationOptions_;
    QStringList ameliorationOptions_;
    QStringList associatedOptions_;
    std::vector<Json> relatedRubrics_;
    std::optional<QString> notice_;
    quint64 loadSeq_ = 0;
    quint64 optionsSeq_ = 0;

    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* formPage_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QWidget* symptomsBox_ = nullptr;
    QVBoxLayout* symptomsLayout_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* editingRow_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QWidget* rubricsBox_ = nullptr;
    QLabel* rubricsText_ = nullptr;
    ClickCard* detailsHeader_ = nullptr;
    QLabel* detailsBadge_ = nullptr;
    QWidget* detailsBody_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::array<SearchableDropdownField*, FieldCount> fields_{};
};
