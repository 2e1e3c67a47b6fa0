/*
 * Lists a clinic's consultation records as the server returns them for the chosen filter and
 * search text. The first display, the chips, Return, an emptied field, Refresh and Retry all lead
 * to fetch, the one place where rows, error and loading state change. It numbers the request,
 * waits, drops a reply that is no longer the latest, and then has updateChips and showState redraw
 * from those members. Typing alone sends nothing. Choosing a row opens the patient's case history
 * sheet.
 */
#include "features/patients/presentation/unified_patient_records_screen.h"

#include "core/api/api_errors.h"
#include "core/api/long_lists.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/patient_case_history_sheet.h"
#include "features/patients/presentation/record_widgets.h"
#include "features/patients/presentation/unified_records_model.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The list's top and bottom space around the cards.
class RecordsList : public QListView {
public:
    using QListView::QListView;

protected:
    // The margins lie outside the viewport, so the 9 px above and below stay in place while the
    // cards scroll. The items are laid out again after the base class has handled the new size, so
    // they are arranged for the current width.
    void resizeEvent(QResizeEvent* event) override {
        setViewportMargins(0, 9, 0, 9);
        QListView::resizeEvent(event);
        doItemsLayout();
    }
};

}  // namespace

// A plain forward: the repository alone knows how the path is put together.
QString UnifiedPatientRecordsScreen::recordsPath(const QString& clinicId, const QString& filter, const QString& search) {
    return PatientRepository::unifiedRecordsPath(clinicId, filter, search);
}

UnifiedPatientRecordsScreen::UnifiedPatientRecordsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("unifiedPatientRecordsScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("UnifiedPatientRecordsScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QString(), this);
    bar->addBackButton();
    auto* titles = new QWidget(bar);
    auto* titleLines = new QVBoxLayout(titles);
    titleLines->setContentsMargins(0, 0, 0, 0);
    titleLines->setSpacing(0);
    titleLines->addWidget(RecordWidgets::text(QStringLiteral("Unified Patient Records"), QStringLiteral("titleLarge"), titles,
                                              QStringLiteral("recordsTitle")));
    QLabel* subtitle = RecordWidgets::coloured(QStringLiteral("All offline & online consultations with doctor isolation & privacy"),
                                               QStringLiteral("bodySmall"), c.onSurfaceVariant, titles);
    subtitle->setMinimumWidth(1);  // the line may be cut on a narrow window
    titleLines->addWidget(subtitle);
    // The bar was made with an empty title because this two-line block takes its place; the bar's
    // own title label is hidden so that it takes no room.
    bar->setLeading(titles);
    bar->titleLabel()->hide();
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshRecords"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", c.onSurface, 22));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    bar->addAction(refresh);
    layout->addWidget(bar);

    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("recordsBand"));
    band->setStyleSheet(QStringLiteral("QFrame#recordsBand { background-color: %1; border-bottom: 1px solid %2; }")
                            .arg(AppTheme::cssColor(c.surface), AppTheme::cssColor(c.outlineVariant)));
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(16, 12, 16, 12);
    bandLayout->setSpacing(10);
    const auto field = RecordWidgets::searchField(QStringLiteral("Search by Unique User ID (VL-OFF / VL-ON) or Name..."), band,
                                                  QStringLiteral("recordsSearch"));
    search_ = field.edit;
    clear_ = field.clear;
    bandLayout->addWidget(search_);
    auto* chipScroll = new QScrollArea(band);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget(chipScroll);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    // This helper captures by reference, which is fine because it is called only inside the
    // constructor. The click handler below it lives on with the button, so it takes its own copies
    // of the button and the value.
    const auto chip = [&](const char* name, const QString& value, std::optional<QStringView> icon) {
        auto* b = new QPushButton(chips);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setProperty("variant", QStringLiteral("chip"));
        b->setCursor(Qt::PointingHandCursor);
        if (icon) b->setIcon(MaterialIcons::icon(*icon, c.onSurfaceVariant, 16));
        // A checkable button has already flipped when clicked arrives, so its mark is first set
        // back to match the filter. Clicking "offline" while "all" is active unchecks the chip,
        // then setFilter checks it through updateChips. Clicking the active chip leaves it checked
        // and sends no request. setChecked does not emit clicked, so there is no loop.
        connect(b, &QPushButton::clicked, this, [this, b, value] {
            b->setChecked(filter_ == value);  // the chip follows the filter, not the click
            if (filter_ != value) setFilter(value);
        });
        chipRow->addWidget(b);
        return b;
    };
    allChip_ = chip("chipAll", QStringLiteral("all"), std::nullopt);
    offlineChip_ = chip("chipOffline", QStringLiteral("offline"), u"store");
    onlineChip_ = chip("chipOnline", QStringLiteral("online"), u"videocam");
    chipRow->addStretch(1);
    chipScroll->setWidget(chips);
    // The height follows the chip row plus 4 px, so the scroll area takes no more of the band than
    // it needs; on a narrow window the chips scroll sideways.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 4);
    bandLayout->addWidget(chipScroll);
    layout->addWidget(band);

    body_ = new QStackedWidget(this);
    loadingPage_ = RecordWidgets::progressPage(body_, QStringLiteral("recordsLoading"));
    const FailurePage error = failurePage(body_, QStringLiteral("recordsError"));
    errorPage_ = error.page;
    errorText_ = error.text;
    emptyPage_ = RecordWidgets::emptyState(u"person_search", 56, QStringLiteral("No matching patients found"),
                                           QStringLiteral("Search by patient code, unique ID or patient name"), body_,
                                           QStringLiteral("recordsEmpty"));
    model_ = new UnifiedRecordsModel(this);
    list_ = new RecordsList(body_);
    list_->setObjectName(QStringLiteral("recordsList"));
    list_->setModel(model_);
    list_->setItemDelegate(new UnifiedRecordDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 0; }"
                                        "QListView::item, QListView::item:hover, QListView::item:selected { background: transparent; }"));
    body_->addWidget(loadingPage_);
    body_->addWidget(errorPage_);
    body_->addWidget(emptyPage_);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);

    // With no argument fetch searches for what stands in the field now, so Refresh and Retry keep
    // the user's search.
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(fetch()); });
    connect(error.retry, &QPushButton::clicked, this, [this] { fireAndForget(fetch()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { fireAndForget(fetch(search_->text())); });
    // Only the step from some text to none fetches, which is why the previous text is remembered.
    // "Ann" to "" loads the unsearched list again, while "" to "A" merely shows the clear cross.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        const bool emptied = text.isEmpty() && !lastText_.isEmpty();
        lastText_ = text;
        if (emptied) fireAndForget(fetch(QString()));
    });
    connect(clear_, &QAction::triggered, this, [this] {
        search_->clear();  // the emptied field fetches everything of the filter
        search_->setFocus();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openHistory(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openHistory(index.row()); });
    FormKeys::focusOnShow(this, search_);
    FormKeys::tabOrder({search_, allChip_, offlineChip_, onlineChip_, list_});

    // The chips have no text until updateChips has run. The first fetch comes last, when the
    // pages, the model and the connections it relies on exist.
    updateChips();
    showState();
    fireAndForget(fetch(QString()));
}

// The check marks move at once, while the numbers on the chips still belong to the old rows until
// the reply arrives. The fetch also picks up text in the field that was not yet confirmed with
// Return.
void UnifiedPatientRecordsScreen::setFilter(const QString& filter) {
    filter_ = filter;
    updateChips();
    fireAndForget(fetch());
}

// The numbers count the rows the model holds, not the clinic's totals, so this has to run after
// every setRows. Three offline rows and two online ones give "All (5)", "Offline In-Clinic (3)"
// and "Online Video (2)". It also sets the check marks from filter_, which keeps exactly one chip
// checked for the three known values.
void UnifiedPatientRecordsScreen::updateChips() {
    int offline = 0;
    int online = 0;
    for (const Json& row : model_->rows()) (UnifiedRecordsModel::isOnline(row) ? online : offline)++;
    allChip_->setText(QStringLiteral("All (") + QString::number(offline + online) + QStringLiteral(")"));
    offlineChip_->setText(QStringLiteral("Offline In-Clinic (") + QString::number(offline) + QStringLiteral(")"));
    onlineChip_->setText(QStringLiteral("Online Video (") + QString::number(online) + QStringLiteral(")"));
    allChip_->setChecked(filter_ == QStringLiteral("all"));
    offlineChip_->setChecked(filter_ == QStringLiteral("offline"));
    onlineChip_->setChecked(filter_ == QStringLiteral("online"));
}

// The order is the rule: loading hides everything else, and an error comes before the empty page,
// so a failed request never reads as "No matching patients found". Rows from an earlier reply may
// still be in the model behind the error page.
void UnifiedPatientRecordsScreen::showState() {
    if (loading_) {
        body_->setCurrentWidget(loadingPage_);
    } else if (error_) {
        errorText_->setText(*error_);
        body_->setCurrentWidget(errorPage_);
    } else if (model_->rowCount() == 0) {
        body_->setCurrentWidget(emptyPage_);
    } else {
        body_->setCurrentWidget(list_);
    }
}

// An absent search means the trimmed text of the field; an empty string that is present means no
// search at all. The loading page is shown before the wait, and an old error is cleared with it.
QCoro::Task<void> UnifiedPatientRecordsScreen::fetch(std::optional<QString> search) {
    QPointer<UnifiedPatientRecordsScreen> self(this);
    // Only the reply to the latest request counts: rows of an earlier filter or search are dropped.
    const quint64 seq = ++fetchSeq_;
    loading_ = true;
    error_.reset();
    showState();
    const QString text = search.value_or(search_->text().trimmed());
    // The temporary repository lives to the end of the full expression, and so through the wait.
    auto outcome = co_await attempt(PatientRepository(services_).unifiedRecords(clinicId_, filter_, text));
    // The pointer is tested first, because fetchSeq_ is a member and may be read only while the
    // screen exists.
    if (!self || seq != fetchSeq_) co_return;
    loading_ = false;
    if (outcome.error) {
        error_ = QStringLiteral("Could not load patient records: ") + errorText(outcome.error);
    } else if (!outcome.value->isList) {
        error_ = QStringLiteral("Could not load patient records: the server's reply was not a list.");
    } else {
        // The rows are moved out of the reply, which is not used again. Both failure branches
        // leave the model and the chip counts as they were.
        model_->setRows(std::move(outcome.value->maps));
        updateChips();
    }
    showState();
}

// The negative test comes before the cast, as -1 would turn into a huge size_t. The record is a
// reference into the model's rows and holds only until they are replaced, so its fields are read
// here and not later. A missing name is shown as "Patient" and a missing unique id as a dash.
void UnifiedPatientRecordsScreen::openHistory(int row) {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) return;
    const Json& record = model_->rows()[static_cast<size_t>(row)];
    fireAndForget(PatientCaseHistorySheet::show(this, services_, clinicId_, json::str(record, "id"),
                                                json::str(record, "full_name", QStringLiteral("Patient")),
                                                json::str(record, "unique_id", QStringLiteral("—")),
                                                UnifiedRecordsModel::isOnline(record)));
}
