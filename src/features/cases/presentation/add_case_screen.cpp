/*
 * Shows a form for a new case of one patient and submits it through CaseProvider. The constructor
 * builds the widgets, then wires the button and the Return key to submit(), which runs as a
 * coroutine on the UI. A successful submit closes the page with the result true; a failed one
 * keeps the input and shows the provider's error below the fields. submitting_ lets one request
 * run at a time.
 */
#include "features/cases/presentation/add_case_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/progress_button.h"
#include "features/cases/presentation/case_provider.h"
#include "features/patients/presentation/record_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

AddCaseScreen::AddCaseScreen(ServiceRegistry& services, QString clinicId, QString patientId, QWidget* parent)
    : QWidget(parent), cases_(services.get<CaseProvider>()), clinicId_(std::move(clinicId)), patientId_(std::move(patientId)) {
    setObjectName(QStringLiteral("addCaseScreen"));
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    // The class selector keeps the colour on the screen itself; a bare declaration would cascade
    // to the child widgets.
    setStyleSheet(QStringLiteral("AddCaseScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("New Case"), this);
    bar->addBackButton();
    page->addWidget(bar);
    const ScrollColumn scroll = scrollColumn(this, 640, QMargins(16, 16, 16, 16));
    page->addWidget(scroll.scroll, 1);
    QVBoxLayout* column = scroll.layout;
    column->setSpacing(8);

    column->addWidget(RecordWidgets::text(QStringLiteral("Chief complaint *"), QStringLiteral("labelLarge"), scroll.column));
    complaint_ = new QLineEdit(scroll.column);
    complaint_->setObjectName(QStringLiteral("caseChiefComplaint"));
    column->addWidget(complaint_);
    column->addSpacing(8);
    column->addWidget(RecordWidgets::text(QStringLiteral("Notes"), QStringLiteral("labelLarge"), scroll.column));
    notes_ = new QPlainTextEdit(scroll.column);
    notes_->setObjectName(QStringLiteral("caseNotes"));
    // Otherwise Tab would insert a tab character and the keyboard could not move on from the notes
    // to the button.
    notes_->setTabChangesFocus(true);
    // Room for four text lines plus 42 pixels: a line spacing of 20 gives 80 + 32 + 10 = 122.
    notes_->setFixedHeight(4 * notes_->fontMetrics().lineSpacing() + 2 * 16 + 10);
    column->addWidget(notes_);
    error_ = RecordWidgets::coloured({}, QStringLiteral("bodyMedium"), c.error, scroll.column, QStringLiteral("addCaseError"));
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(8);
    create_ = new ProgressButton(QStringLiteral("Create case (draft)"), scroll.column);
    create_->setObjectName(QStringLiteral("createCaseButton"));
    create_->setProperty("variant", QStringLiteral("filled"));
    create_->setRingColor(c.onPrimary);
    create_->setMinimumHeight(48);
    column->addWidget(create_);
    column->addStretch(1);

    // A click handler can't await, so the task is started detached; submit() must therefore cope
    // with the screen vanishing meanwhile.
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    FormKeys::focusOnShow(this, complaint_);
    FormKeys::tabOrder({complaint_, notes_, create_});
    // Return submits from the complaint only; in the notes it has to stay a line break.
    FormKeys::returnRuns(this, create_, {complaint_});
}

QCoro::Task<void> AddCaseScreen::submit() {
    const QString complaint = complaint_->text().trimmed();
    // A blank complaint ends silently, with no message. No suspension lies between this check and
    // setting the flag, so a second trigger can't slip in.
    if (complaint.isEmpty() || submitting_) co_return;
    QPointer<AddCaseScreen> self(this);
    submitting_ = true;
    create_->setBusy(true);
    error_->hide();
    const bool created = co_await cases_.createCase(clinicId_, patientId_, complaint, notes_->toPlainText().trimmed());
    // The screen may have been destroyed during the request; from here on, touching a member
    // without this check would be a use after free.
    if (!self) co_return;
    if (created) {
        // The flag and the busy state stay set on success, so the closing page can't create the
        // case twice.
        if (Navigator* navigator = Navigator::of(this)) navigator->popPage(this, true);
        co_return;
    }
    // Unlocks the form for another try, with the typed text still in place.
    submitting_ = false;
    create_->setBusy(false);
    // Nothing was created; the server's reason (or the connection's) says why.
    error_->setText(QStringLiteral("The case could not be created: ") + cases_.createError());
    error_->show();
}
