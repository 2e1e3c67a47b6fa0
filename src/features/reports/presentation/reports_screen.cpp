/*
 * Shows a clinic's sales figures for a period around a day, with optional single transactions, and
 * saves them as PDF or Excel. Each control stores its choice in period_, refDate_ or detailed_ and
 * starts load(), which requests the report with all three and switches body_ between loading,
 * failure and report. A usable reply is kept in report_, from which showReport() fills the labels
 * and the list. Downloads run beside this with the same period and day. The coroutines are started
 * without being awaited, so each checks after a wait that the screen still exists.
 */
#include "features/reports/presentation/reports_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "core/utils/pdf_download_io.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/admin_ui.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The first text is the value sent in the request, the second the button's label. The constructor
// rounds the outer corners by position and expects three entries.
const QList<QPair<QString, QString>>& periodTable() {
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("daily"), QStringLiteral("Daily")},
        {QStringLiteral("weekly"), QStringLiteral("Weekly")},
        {QStringLiteral("monthly"), QStringLiteral("Monthly")},
    };
    return table;
}

QString count(const Json& summary, const char* key) { return QString::number(json::integer(summary, key, 0)); }

// One transaction: its kind and invoice with the total, the patient, when, and the parts of the bill.
class TransactionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height is fixed while paint() stacks its lines by font height from the top, so another
    // line or a larger font needs a larger value here.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, 132}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked: this delegate works only on a view whose model is the
        // JsonListModel itself, not a proxy around it.
        const Json& t = static_cast<const JsonListModel*>(index.model())->row(index.row());
        const AppColors& c = AppTheme::current().colors;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = AdminUi::paintCardRow(p, option);
        const qreal left = box.left() + 14;
        const qreal right = box.right() - 14;

        QFont small = option.font;
        small.setPixelSize(11);
        small.setBold(true);
        // Any type other than "direct_sale" is shown as a prescription bill.
        const bool counter = json::str(t, "type") == QLatin1String("direct_sale");
        const QString chip = counter ? QStringLiteral("COUNTER") : QStringLiteral("Rx");
        const QColor chipColor = counter ? AdminUi::kOrange : c.primary;
        const QFontMetricsF fsb(small);
        // The chip is sized from its text, with 7 pixels on each side; its height also sets the
        // line for the invoice number and the total.
        const QRectF chipBox(left, box.top() + 12, fsb.horizontalAdvance(chip) + 14, fsb.height() + 6);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(chipColor, 0.14));
        p->drawRoundedRect(chipBox, 6, 6);
        p->setFont(small);
        p->setPen(chipColor);
        p->drawText(chipBox, Qt::AlignCenter, chip);

        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(14);
        const QFontMetricsF fb(bold);
        p->setFont(bold);
        const QString total = ReportsScreen::rupees(json::at(t, "total"));
        // The total is measured first because it is never shortened, and the invoice number gets
        // the rest. With right at 400, a total 60 wide and the chip ending at 80, the number
        // starts at 88 and has 400 - 60 - 8 - 88 = 244 pixels before it is elided.
        const qreal totalWidth = fb.horizontalAdvance(total);
        p->setPen(c.onSurface);
        p->drawText(QRectF(right - totalWidth, chipBox.top(), totalWidth, chipBox.height()), Qt::AlignRight | Qt::AlignVCenter, total);
        const qreal invoiceLeft = chipBox.right() + 8;
        p->drawText(QRectF(invoiceLeft, chipBox.top(), right - totalWidth - 8 - invoiceLeft, chipBox.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fb.elidedText(json::str(t, "invoice_number"), Qt::ElideRight, right - totalWidth - 8 - invoiceLeft));

        QFont body = option.font;
        body.setPixelSize(13);
        const QFontMetricsF fm(body);
        p->setFont(body);
        // y is the top of the next line; each block adds its own font height and a gap.
        qreal y = chipBox.bottom() + 6;
        p->drawText(QRectF(left, y, right - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(json::str(t, "patient_name"), Qt::ElideRight, right - left));
        y += fm.height() + 2;
        QFont tiny = option.font;
        tiny.setPixelSize(12);
        const QFontMetricsF ft(tiny);
        p->setFont(tiny);
        p->setPen(c.onSurfaceVariant);
        // Date, time and phone are elided as one text, so on a narrow card the phone number is cut
        // first.
        const QString when = json::str(t, "date") + QStringLiteral(" ") + json::str(t, "time") + QStringLiteral("  •  ") +
                             json::str(t, "patient_phone");
        p->drawText(QRectF(left, y, right - left, ft.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    ft.elidedText(when, Qt::ElideRight, right - left));
        y += ft.height() + 8;

        const bool paid = json::isTrue(t, "paid");
        const QString badge = paid ? QStringLiteral("PAID") : QStringLiteral("DUE");
        const QColor badgeColor = paid ? AdminUi::kGreen : AdminUi::kOrange;
        // The badge is placed before the amounts because its left edge limits the space they
        // share.
        const QRectF badgeBox(right - fsb.horizontalAdvance(badge) - 16, y + 4, fsb.horizontalAdvance(badge) + 16, fsb.height() + 8);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(badgeColor, 0.14));
        p->drawRoundedRect(badgeBox, 6, 6);
        p->setFont(small);
        p->setPen(badgeColor);
        p->drawText(badgeBox, Qt::AlignCenter, badge);

        const QList<QPair<QString, const char*>> minis = {{QStringLiteral("Consult"), "consultation"},
                                                          {QStringLiteral("Medicine"), "medicine"},
                                                          {QStringLiteral("Disc"), "discount"},
                                                          {QStringLiteral("GST"), "gst"}};
        // The divisor is the number of entries in minis and has to change with it. With left at 14
        // and the badge starting at 342, each column gets (342 - 8 - 14) / 4 = 80 pixels; 56 is
        // the least a column is given.
        const qreal width = std::max<qreal>(56, (badgeBox.left() - 8 - left) / 4);
        qreal x = left;
        for (const auto& [caption, key] : minis) {
            p->setFont(tiny);
            p->setPen(c.onSurfaceVariant);
            p->drawText(QRectF(x, y, width, ft.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
            p->setFont(body);
            p->setPen(c.onSurface);
            p->drawText(QRectF(x, y + ft.height() + 1, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ReportsScreen::rupees(json::at(t, key)));
            x += width;
        }
        p->restore();
    }
};

}  // namespace

QString ReportsScreen::rupees(const Json& amount) {
    // Whole paise first, so a value such as 0.5 rupees rounds as written, not as stored in binary.
    const qint64 paise = Money::fromRupees(json::toNumber(amount, 0.0));
    // Halves round away from zero: 1250 paise give (1250 + 50) / 100 = 13 and 1249 give 12.
    // Negative amounts are turned positive first because integer division cuts towards zero: -1250
    // + 50 would end at -12 instead of -13.
    const qint64 whole = paise >= 0 ? (paise + 50) / 100 : -((-paise + 50) / 100);
    return QStringLiteral("₹") + QString::number(whole);
}

ReportsScreen::ReportsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent),
      repository_(services),
      files_(services.get<FileDialogs>()),
      clock_(services.get<Clock>()),
      clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("reportsScreen"));
    // The day is the user's local one. East of UTC, the UTC date is still yesterday's for some
    // hours after local midnight.
    refDate_ = clock_.nowUtc().toLocalTime().date();
    const AppColors& c = AppTheme::current().colors;
    AdminUi::Page page = AdminUi::page(this, QStringLiteral("Sales Reports"), 820, false);
    QToolButton* pdf = AdminUi::barButton(page.bar, u"file_download", QStringLiteral("Download PDF"), QStringLiteral("downloadPdf"));
    QToolButton* excel = AdminUi::barButton(page.bar, u"download", QStringLiteral("Download Excel"), QStringLiteral("downloadExcel"));
    QToolButton* refresh = AdminUi::barButton(page.bar, u"refresh", QStringLiteral("Refresh"), QStringLiteral("refreshButton"));

    // Header band: the periods, the range and the date picker.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("reportHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("#reportHeader { background: %1; border-bottom: 1px solid %2; }")
                              .arg(AppTheme::cssColor(c.surface), AppTheme::cssColor(c.outlineVariant)));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 10, 16, 10);
    headerLayout->setSpacing(8);
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    periods_ = new QButtonGroup(this);
    periods_->setExclusive(true);
    int i = 0;
    for (const auto& [value, label] : periodTable()) {
        auto* b = new QPushButton(label, header);
        b->setObjectName(QStringLiteral("period_") + value);
        b->setCheckable(true);
        b->setChecked(value == period_);
        b->setCursor(Qt::PointingHandCursor);
        // Only the outer ends of the joined row are rounded. The text goes in after
        // "border-radius: 0" in the style sheet, so that its corners override it.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                               : i == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                        : QString();
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; background: %2; color: %3; padding: 7px 18px; "
                                        "border-radius: 0; %4 }"
                                        "QPushButton:checked { background: %5; color: %6; font-weight: 700; }"
                                        "QPushButton:focus { border: 2px solid %6; }")
                             .arg(AppTheme::cssColor(c.outline), AppTheme::cssColor(c.surface), AppTheme::cssColor(c.onSurface),
                                  radius, AppTheme::cssColor(AppTheme::withOpacity(c.primary, 0.14)),
                                  AppTheme::cssColor(c.primary)));
        periods_->addButton(b, i++);
        segments->addWidget(b);
        const QString period = value;
        // clicked comes once per press of a button, while toggled would also fire for the button
        // that loses its mark and start a second load. Pressing the chosen period again reloads
        // it.
        connect(b, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
    }
    segments->addStretch(1);
    headerLayout->addLayout(segments);
    auto* rangeRow = new QHBoxLayout();
    range_ = new QLabel(header);
    range_->setObjectName(QStringLiteral("reportRange"));
    range_->setTextFormat(Qt::PlainText);
    range_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    rangeRow->addWidget(range_, 1);
    pickDate_ = AdminUi::outlinedButton(QStringLiteral("Pick date"), header, QStringLiteral("pickDate"));
    pickDate_->setIcon(MaterialIcons::icon(u"calendar_today", c.primary, 16));
    rangeRow->addWidget(pickDate_);
    headerLayout->addLayout(rangeRow);
    // Both stay hidden until the first report has arrived. showReport() then shows them, and they
    // remain through later failures, so another day can still be picked.
    range_->hide();
    pickDate_->hide();
    layout()->addWidget(header);

    body_ = new QStackedWidget(this);
    // The order in which the pages are added gives the indexes load() uses: 0 loading, 1 failure,
    // 2 report.
    body_->addWidget(AdminUi::loadingBody(body_, QStringLiteral("reportLoading")));
    const FailurePage failure = failurePage(body_, QStringLiteral("reportFailure"),
                                            {.heading = QStringLiteral("Sales report could not be loaded."),
                                             .textName = QStringLiteral("reportError"),
                                             .retryName = QStringLiteral("reportRetry"),
                                             .retryText = QStringLiteral("Retry")});
    errorText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    body_->addWidget(failure.page);
    body_->addWidget(page.scroll);
    layout()->addWidget(body_);
    // The body takes the height that the bar and the header leave. The cast relies on the page's
    // layout being a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body_, 1);

    // The report.
    QWidget* host = page.content;
    // The figures and the list share one container, so that a report without a summary can hide
    // them together.
    reportContent_ = new QWidget(host);
    reportContent_->setObjectName(QStringLiteral("reportContent"));
    auto* col = new QVBoxLayout(reportContent_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    struct Stat {
        const char* key;
        QString label;
        QStringView icon;
        QColor accent;
    };
    // The key serves three ends: the field of the summary, the suffix of the object names and the
    // entry in values_. The position decides the place in the grid and, from index 6 on, the
    // colour of the figure.
    const QList<Stat> stats = {
        {"grand_total", QStringLiteral("Grand Total"), u"shield", c.primary},
        {"total_transactions", QStringLiteral("Transactions"), u"checklist", c.secondary},
        {"consultation_revenue", QStringLiteral("Consultation"), u"medical_services", AdminUi::kTeal},
        {"medicine_revenue", QStringLiteral("Medicine"), u"medical_information", QColor(0x15, 0x65, 0xC0)},
        {"gst_collected", QStringLiteral("GST Collected"), u"verified", QColor(0x6A, 0x1B, 0x9A)},
        {"discount_given", QStringLiteral("Discount Given"), u"card_giftcard", QColor(0xAD, 0x14, 0x57)},
        {"pending_total", QStringLiteral("Pending"), u"warning", AdminUi::kOrange},
        {"paid_total", QStringLiteral("Paid"), u"check_circle", AdminUi::kGreen},
    };
    for (int n = 0; n < stats.size(); ++n) {
        const Stat& s = stats.at(n);
        QVBoxLayout* l = nullptr;
        QFrame* cardFrame = AdminUi::card(host, &l, QStringLiteral("stat_") + QLatin1String(s.key), 14);
        l->setSpacing(4);
        l->addWidget(MaterialIcons::label(s.icon, s.accent, 22, cardFrame));
        auto* value = new QLabel(cardFrame);
        value->setObjectName(QStringLiteral("value_") + QLatin1String(s.key));
        value->setTextFormat(Qt::PlainText);
        // Pending and Paid, at indexes 6 and 7, show their amount in the accent colour.
        value->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                                 .arg(AppTheme::cssColor(n >= 6 ? s.accent : c.onSurface)));
        l->addWidget(value);
        l->addWidget(AdminUi::note(s.label, cardFrame));
        values_.insert(QLatin1String(s.key), value);
        // Two cards to a row: index 5 lands in row 2, column 1.
        grid->addWidget(cardFrame, n / 2, n % 2);
    }
    col->addLayout(grid);
    QVBoxLayout* breakdown = nullptr;
    col->addWidget(AdminUi::card(host, &breakdown, QStringLiteral("breakdown"), 16));
    // Paid and pending appear both in the grid and here. The "breakdown_" prefix gives them
    // entries of their own in values_; without it the second label would replace the first, which
    // would then never be filled.
    auto breakdownRow = [&](const QString& label, const QString& key, const QColor& color) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(label, host), 1);
        auto* value = new QLabel(host);
        value->setObjectName(QStringLiteral("breakdown_") + key);
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::cssColor(color)));
        row->addWidget(value);
        values_.insert(QStringLiteral("breakdown_") + key, value);
        breakdown->addLayout(row);
    };
    breakdownRow(QStringLiteral("Prescription bills"), QStringLiteral("prescription_count"), c.onSurface);
    breakdownRow(QStringLiteral("Counter sales"), QStringLiteral("direct_sale_count"), c.onSurface);
    auto* divider = new QFrame(host);
    divider->setFrameShape(QFrame::HLine);
    breakdown->addWidget(divider);
    breakdownRow(QStringLiteral("Paid"), QStringLiteral("paid_total"), AdminUi::kGreen);
    breakdownRow(QStringLiteral("Pending"), QStringLiteral("pending_total"), AdminUi::kOrange);

    auto* txHeading = new QHBoxLayout();
    txHeading->addWidget(AdminUi::title(QStringLiteral("Transactions"), host), 1);
    detailedSwitch_ = new QCheckBox(QStringLiteral("Detailed"), host);
    detailedSwitch_->setObjectName(QStringLiteral("detailedSwitch"));
    // Puts the box to the right of its text.
    detailedSwitch_->setLayoutDirection(Qt::RightToLeft);
    // Set before toggled is connected below, so the starting value does not trigger a load.
    detailedSwitch_->setChecked(detailed_);
    txHeading->addWidget(detailedSwitch_);
    col->addLayout(txHeading);
    noTransactions_ = AdminUi::note(QStringLiteral("No transactions in this period"), host, QStringLiteral("noTransactions"));
    col->addWidget(noTransactions_);
    turnOn_ = AdminUi::note(QStringLiteral("Turn on \"Detailed\" to see individual transactions"), host, QStringLiteral("turnOnDetailed"));
    col->addWidget(turnOn_);
    transactions_ = new JsonListModel(this);
    list_ = new FitListView(host);
    list_->setObjectName(QStringLiteral("transactionList"));
    // The view does not take ownership of a delegate, so the list is made its parent.
    list_->setItemDelegate(new TransactionDelegate(list_));
    list_->setModel(transactions_);
    col->addWidget(list_);
    page.column->addWidget(reportContent_);
    page.column->addStretch(1);

    // The switch is part of the request, so a change asks the server again instead of filtering
    // the report at hand.
    connect(detailedSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        detailed_ = on;
        fireAndForget(load());
    });
    connect(pickDate_, &QPushButton::clicked, this, [this] { fireAndForget(pickDate()); });
    connect(pdf, &QToolButton::clicked, this, [this] { fireAndForget(download(QStringLiteral("pdf"))); });
    connect(excel, &QToolButton::clicked, this, [this] { fireAndForget(download(QStringLiteral("xlsx"))); });
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    QList<QWidget*> order;
    for (QAbstractButton* b : periods_->buttons()) order << b;
    order << pickDate_ << detailedSwitch_ << list_;
    FormKeys::tabOrder(order);
    FormKeys::focusOnShow(this, periods_->button(0));
    // Comes last because load() uses body_ at once, before its first wait.
    fireAndForget(load());
}

void ReportsScreen::setPeriod(const QString& period) {
    period_ = period;
    fireAndForget(load());
}

// Stores the day and reloads without checking its range; the limits are set in the calendar of
// pickDate().
void ReportsScreen::setReferenceDate(const QDate& date) {
    refDate_ = date;
    fireAndForget(load());
}

QCoro::Task<void> ReportsScreen::load() {
    QPointer<ReportsScreen> self(this);
    // Replies can arrive out of order when the period changes quickly; only the newest counts.
    const quint64 seq = ++loadSeq_;
    body_->setCurrentIndex(0);
    const Outcome<Json> outcome = co_await attempt(
        repository_.salesReport(clinicId_, period_, refDate_, detailed_));
    // self is tested first, because loadSeq_ belongs to the screen and must not be read once that
    // is gone.
    if (!self || seq != loadSeq_) co_return;
    // A reply that arrives but is not a JSON object goes to the failure page with a text of its
    // own, since there is no error to quote.
    if (outcome.ok() && outcome.value->is_object()) {
        report_ = *outcome.value;
        // The labels are filled before the page is switched, so the previous period's figures do
        // not flash up.
        showReport();
        body_->setCurrentIndex(2);
    } else {
        errorText_->setText(outcome.ok() ? QStringLiteral("The report is not in the expected form.") : errorText(outcome.error));
        body_->setCurrentIndex(1);
    }
}

void ReportsScreen::showReport() {
    range_->setText(json::str(report_, "from") + QStringLiteral(" — ") + json::str(report_, "to"));
    range_->show();
    pickDate_->show();
    const bool hasSummary = json::has(report_, "summary");
    // Without a summary the range and the date button stay in the header while the figures and the
    // list are hidden; the labels keep their old texts unseen.
    reportContent_->setVisible(hasSummary);
    if (!hasSummary) return;
    const Json summary = json::mapAt(report_, "summary");
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        QString key = it.key();
        // The prefix is 10 characters long: "breakdown_paid_total" reads the field "paid_total",
        // so both labels show the same amount.
        if (key.startsWith(QLatin1String("breakdown_"))) key = key.mid(10);
        const std::string k = json::toStd(key);
        // Counts are recognised by name: total_transactions, or an ending such as in
        // direct_sale_count. A new count under another name would be printed as rupees.
        const bool isCount = key == QLatin1String("total_transactions") || key.endsWith(QLatin1String("_count"));
        it.value()->setText(isCount ? count(summary, k.c_str()) : rupees(json::at(summary, k)));
    }
    const std::vector<Json> rows = json::listOfMapsAt(report_, "transactions");
    // With the switch off the list is emptied even if the reply carried rows. Exactly one of the
    // next three widgets is visible: the hint when off, the note when on with no rows, the list
    // when on with rows. detailed_ still matches the request here, as a change of it starts a
    // newer load.
    transactions_->setRows(detailed_ ? rows : std::vector<Json>());
    noTransactions_->setVisible(detailed_ && rows.empty());
    turnOn_->setVisible(!detailed_);
    list_->setVisible(detailed_ && !rows.empty());
}

QCoro::Task<void> ReportsScreen::pickDate() {
    QPointer<ReportsScreen> self(this);
    // Read anew, because the screen may have been open since before midnight and the latest
    // allowed day depends on it.
    const QDate today = clock_.nowUtc().toLocalTime().date();
    // The dialog belongs to the window, not to this screen, so either can disappear without the
    // other while the dialog is open. Hence the two guarded pointers.
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("reportDatePicker"));
    dialog->setWindowTitle(QStringLiteral("Pick date"));
    dialog->setModal(true);
    auto* l = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("reportCalendar"));
    calendar->setMinimumDate(earliestDate());
    calendar->setMaximumDate(latestDate(today));
    calendar->setSelectedDate(refDate_);
    calendar->setGridVisible(false);
    l->addWidget(calendar);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setProperty("variant", QStringLiteral("text"));
    // Keeps Return from triggering Cancel when that button has the focus; OK is the default
    // button.
    cancel->setAutoDefault(false);
    auto* ok = AdminUi::filledButton(QStringLiteral("OK"), dialog, QStringLiteral("pickDateOk"));
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    l->addLayout(row);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // Activating a day in the calendar, for example by a double click, chooses it without a press
    // on OK.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    calendar->setFocus();
    const int result = co_await openDialog(dialog.data());
    // The calendar is a child of the dialog, so its date can be read only while the dialog lives.
    if (!dialog) co_return;
    const QDate chosen = calendar->selectedDate();
    // Done before the checks below, so that the dialog is also removed after a cancel or when the
    // screen has gone.
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    setReferenceDate(chosen);
}

QCoro::Task<void> ReportsScreen::download(QString format) {
    QPointer<ReportsScreen> self(this);
    // The bar can vanish by itself while the file is being made, so it is held by a guarded
    // pointer and tested before it is dismissed.
    QPointer<MessageBar> generating = MessageBar::show(this, QStringLiteral("Generating %1...").arg(format.toLower()));
    // Copied before the wait: the user may switch the period meanwhile, and the file name must
    // tell what was requested, as in SalesReport_monthly.pdf.
    const QString period = period_;
    const Outcome<QByteArray> outcome = co_await attempt(repository_.salesExport(clinicId_, format, period, refDate_));
    if (!self) co_return;
    if (!outcome.ok()) {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    // Saving is a second wait with its own outcome, and the screen may be closed during it, so it
    // is checked again afterwards. A format other than "xlsx" is saved as a PDF.
    const Outcome<bool> saved = co_await attempt(
        format == QLatin1String("xlsx")
            ? downloadFileBytes(files_, this, *outcome.value, QStringLiteral("SalesReport_%1.xlsx").arg(period))
            : downloadPdfBytes(files_, this, *outcome.value, QStringLiteral("SalesReport_%1.pdf").arg(period)));
    if (!self) co_return;
    if (!saved.ok()) {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(saved.error));
    } else if (!*saved.value && generating) {
        generating->dismiss();  // the user cancelled the save: nothing to report
    }
}
