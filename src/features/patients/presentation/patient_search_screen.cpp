/*
 * Shows the patients that the shared PatientProvider holds for one clinic and narrows them in the
 * list model as the user types. Data comes in one way: the provider's changed signal runs
 * syncWithProvider, which hands the rows to the model and then calls setQuery. Typing calls
 * setQuery directly, so both paths end where the filter is applied and one of the four body pages
 * is picked. The constructor draws what the provider already holds and starts a load afterwards.
 * Opening a patient and adding one are coroutines that push a page on the Navigator.
 */
#include "features/patients/presentation/patient_search_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/patients/presentation/add_patient_screen.h"
#include "features/patients/presentation/patient_detail_screen.h"
#include "features/patients/presentation/patient_list_model.h"
#include "features/patients/presentation/patient_provider.h"
#include "features/patients/presentation/record_widgets.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Arrow down from the search field moves into the list, so the keyboard alone picks a patient.
class SearchKeys : public QObject {
public:
    // The field is the parent, so the filter lives exactly as long as the widget it watches. The
    // list is held by a plain pointer and has to have its model set before a key arrives.
    SearchKeys(QLineEdit* field, QListView* list) : QObject(field), list_(list) { field->installEventFilter(this); }

protected:
    // True swallows the key, false lets the field handle it. With no rows left after filtering,
    // Down and Return therefore keep their normal effect in the field. Return here moves the focus
    // and selects a row; it does not open the patient.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) && list_->model()->rowCount() > 0) {
            list_->setFocus(Qt::TabFocusReason);
            // The row the keyboard lands on is chosen as well, so that it shows.
            const QModelIndex current = list_->currentIndex().isValid() ? list_->currentIndex() : list_->model()->index(0, 0);
            list_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        return false;
    }

private:
    QListView* list_;
};

}  // namespace

PatientSearchScreen::PatientSearchScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), provider_(services.get<PatientProvider>()), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("patientSearchScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("PatientSearchScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Search Patient"), this);
    bar->addBackButton();
    layout->addWidget(bar);

    auto* searchBox = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    const auto field = RecordWidgets::searchField(QStringLiteral("Search by name or phone number"), searchBox,
                                                  QStringLiteral("patientSearchField"));
    search_ = field.edit;
    clear_ = field.clear;
    searchLayout->addWidget(search_);
    layout->addWidget(searchBox);

    body_ = new QStackedWidget(this);
    loading_ = RecordWidgets::progressPage(body_, QStringLiteral("patientListLoading"));
    model_ = new PatientListModel(this);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("patientList"));
    list_->setAccessibleName(QStringLiteral("Patients"));
    list_->setModel(model_);
    list_->setItemDelegate(new PatientRowDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The bottom padding keeps the rows clear of the floating New Patient button: 56 px of button
    // and 24 px of margin make 80, which leaves 8 px of air.
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 0 0 88px 0; }"));
    // Both texts are empty here: setQuery writes the line when the page is needed, and an empty
    // note creates no second label.
    empty_ = RecordWidgets::emptyState(u"person_search", 48, QString(), QString(), body_,
                                       QStringLiteral("patientListEmpty"));
    // A failed load with nothing to show says so and offers a retry: an empty register and an
    // unreachable one must not look alike.
    const FailurePage error = failurePage(body_, QStringLiteral("patientListError"));
    errorPage_ = error.page;
    errorText_ = error.text;
    connect(error.retry, &QPushButton::clicked, this, [this] { fireAndForget(provider_.loadPatients(clinicId_)); });
    body_->addWidget(loading_);
    body_->addWidget(list_);
    body_->addWidget(empty_);
    body_->addWidget(errorPage_);
    layout->addWidget(body_, 1);

    // The button is in no layout. It floats above the body, and resizeEvent gives it its place.
    newPatient_ = new QPushButton(MaterialIcons::icon(u"person_add", c.onPrimary, 20), QStringLiteral("New Patient"), this);
    newPatient_->setObjectName(QStringLiteral("newPatientButton"));
    newPatient_->setProperty("variant", QStringLiteral("filled"));
    newPatient_->setToolTip(QStringLiteral("New Patient (Ctrl+N)"));
    newPatient_->setCursor(Qt::PointingHandCursor);
    newPatient_->setMinimumHeight(56);
    newPatient_->raise();

    new SearchKeys(search_, list_);
    connect(search_, &QLineEdit::textChanged, this, &PatientSearchScreen::setQuery);
    connect(clear_, &QAction::triggered, this, [this] {
        search_->clear();
        search_->setFocus();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(newPatient_, &QPushButton::clicked, this, [this] { fireAndForget(addPatient()); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // The shortcut works while the focus is in this screen or one of its children, so Ctrl+N does
    // not reach it from another page.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, newPatient_, &QPushButton::click);
    connect(&provider_, &PatientProvider::changed, this, &PatientSearchScreen::syncWithProvider);
    FormKeys::focusOnShow(this, search_);
    FormKeys::tabOrder({search_, list_, newPatient_});

    // This runs before any signal arrives, since the provider may already hold this clinic's rows
    // or be in the middle of a load.
    syncWithProvider();
    // The load starts after the first frame, which shows what the list held before.
    QPointer<PatientSearchScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) fireAndForget(self->provider_.loadPatients(self->clinicId_));
    });
}

// Rows go in first and the current query is applied again after them, so a reload keeps the user's
// search. Both branches of the choice are lvalues of the same const type, so choosing one copies
// nothing; that is why the empty vector is a static and not a temporary.
void PatientSearchScreen::syncWithProvider() {
    // Rows of another clinic, left from an earlier visit, are never shown here.
    static const std::vector<Json> none;
    model_->setPatients(provider_.clinicId() == clinicId_ ? provider_.patients() : none);
    setQuery(search_->text());
}

// The model is filtered before its rows are counted, and the order of the branches decides the
// page. Loading wins even over rows already held. An error gets its page when the model holds no
// patient at all. With 3 patients, a query matching none and a failed reload, rowCount is 0 but
// totalCount is 3, so the user reads "No match". Text such as "  Ann " becomes "ann", and blanks
// alone count as no query.
void PatientSearchScreen::setQuery(const QString& text) {
    query_ = text.trimmed().toLower();
    model_->setQuery(query_);
    clear_->setVisible(!query_.isEmpty());
    if (provider_.isLoading()) {
        body_->setCurrentWidget(loading_);
    } else if (model_->rowCount() > 0) {
        body_->setCurrentWidget(list_);
    } else if (provider_.error() && model_->totalCount() == 0) {
        errorText_->setText(*provider_.error());
        body_->setCurrentWidget(errorPage_);
    } else {
        // The label is found by the name emptyState builds, the page name plus "Text". The result
        // is used unchecked, so the two names must change together.
        auto* label = empty_->findChild<QLabel*>(QStringLiteral("patientListEmptyText"));
        label->setText(query_.isEmpty() ? QStringLiteral("No patients yet")
                                        : QStringLiteral("No match for \"") + query_ + QStringLiteral("\""));
        body_->setCurrentWidget(empty_);
    }
}

// The row is a position in the filtered list, so it is turned into a patient id at once, before
// typing or a reload can shift the rows.
void PatientSearchScreen::openRow(int row) {
    const QString id = model_->data(model_->index(row, 0), PatientListModel::IdRole).toString();
    fireAndForget(openPatient(id));
}

// The id is taken by value because the coroutine outlives the caller's local string. No member is
// touched after the wait, so the screen needs no guard here.
QCoro::Task<void> PatientSearchScreen::openPatient(QString patientId) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator || patientId.isEmpty()) co_return;
    co_await navigator->push(new PatientDetailScreen(services_, clinicId_, patientId), QStringLiteral("patient"));
}

// The screen may be destroyed while the form is open, so after the wait it is reached through the
// QPointer alone. An invalid QVariant converts to false, so a form closed without a true result
// causes no reload.
QCoro::Task<void> PatientSearchScreen::addPatient() {
    QPointer<PatientSearchScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    const QVariant result = co_await navigator->push(new AddPatientScreen(services_, clinicId_), QStringLiteral("add-patient"));
    if (!self || result.toBool() != true) co_return;
    co_await self->provider_.loadPatients(self->clinicId_);
}

// Pins the button 24 px from the right and bottom edges, at 160 × 56 or larger if its hint asks
// for more. In an 800 × 600 screen the smallest button lands at x 616, y 520.
void PatientSearchScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize hint = newPatient_->sizeHint().expandedTo(QSize(160, 56));
    newPatient_->setGeometry(width() - hint.width() - 24, height() - hint.height() - 24, hint.width(), hint.height());
    newPatient_->raise();
}
