#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/online_doctor_records.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class AppBar;
class ProgressButton;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// "offer_status" lower-cased; absent or null counts as pending; none for a status the page does
// not know.
std::optional<DoctorOfferStatus> doctorOfferStatus(const Json& offer);

// The row of the two answer buttons: side by side from kSideBySideWidth, accept taking three
// fifths; narrower, one above the other, accept first.
class OfferAnswerRow : public QWidget {
    Q_OBJECT
public:
    OfferAnswerRow(QWidget* accept, QWidget* decline, QWidget* parent = nullptr);
    bool sideBySide() const;
    static constexpr int kSideBySideWidth = 460;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QBoxLayout* layout_ = nullptr;
};

// The public page on which an invited doctor reads and answers an engagement offer; opened by an
// offer link whatever the session. The token is only ever sent as one path segment: it is never
// shown, logged or put in a message.
class DoctorOfferResponseScreen : public QWidget {
    Q_OBJECT
public:
    // token: the offer token of the link (not empty).
    DoctorOfferResponseScreen(ServiceRegistry& services, QString token, QWidget* parent = nullptr);
    const QString& token() const { return token_; }

    enum class View { loading, error, offer };
    View view() const { return view_; }
    QString errorText() const { return errorText_; }
    const std::optional<Json>& offer() const { return offer_; }
    QString title() const;

    static constexpr const char* kLoadFailedText = "Unable to load appointment offer. Link may be invalid or expired.";

private:
    QCoro::Task<void> loadOffer();
    QCoro::Task<void> submitDecision(QString action);
    void showView();
    QWidget* buildOffer(const Json& offer);
    void leaveToRoot();
    void setSubmitting(bool on);

    ServiceRegistry& services_;
    QString token_;
    View view_ = View::loading;
    QString errorText_;
    std::optional<Json> offer_;
    bool submitting_ = false;
    quint64 loadSeq_ = 0;

    AppBar* bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* offerView_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    ProgressButton* accept_ = nullptr;
    QPushButton* decline_ = nullptr;
    QString noteText_;
};
