/*
 * Builds the appointments report as a modal dialog that appears before its data does. A progress
 * ring holds the place while a detached coroutine asks the repository for the report; the reply
 * then empties the dialog's root layout and fills it again with either the report or an error
 * text. Both outcomes share the same small label and button helpers. A QPointer to the dialog
 * decides after the wait whether there is still something to fill, since the user may have closed
 * it in the meantime.
 */
#include "features/appointments/presentation/appointments_report_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/utils/money.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/appointments/data/appointment_records.h"
#include "features/appointments/data/appointment_repository.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Server text passes through here, so the format is pinned to plain text: with Qt's automatic
// detection a value containing markup would be rendered as rich text. An empty object name or
// style leaves that property unset.
QLabel* plain(const QString& text, QWidget* parent, const QString& objectName = {}, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// The style rule is bound to the card's object name, so the tint and the rounded corners stay on
// the frame and do not spread to the labels inside. The object name must therefore be usable as a
// style sheet id. The tint is the card's colour at alpha 20 of 255, about 8 percent.
QWidget* metricCard(const QString& label, const QString& value, const QColor& colour, const QString& objectName, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,20); border-radius: 10px; }")
                            .arg(objectName)
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue()));
    card->setMinimumWidth(130);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    layout->addWidget(plain(label, card, {}, QStringLiteral("color: #475569; font-size: 12px;")));
    // The figure can be found by the card's name plus "Value", for example metricTotalValue inside
    // metricTotal.
    layout->addWidget(plain(value, card, objectName + QStringLiteral("Value"),
                            QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(colour.name())));
    return card;
}

// Empties a layout but keeps the layout itself, so the caller can fill it again. takeAt detaches
// an item before its widget is deleted, which leaves the layout with no entry for a dead widget. A
// nested layout is its own item: its contents are cleared by the recursive call first, then
// deleting the item removes the nested layout too.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        if (item->layout()) clear(item->layout());
        delete item;
    }
}

QPushButton* closeButton(QDialog* dialog) {
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("closeReport"));
    close->setProperty("variant", QStringLiteral("text"));
    // As the default button it also answers Return, so the dialog can be closed from the keyboard
    // in both the report and the error state.
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return close;
}

// Expects an emptied root layout. Title and button row are added to root directly and everything
// between them goes into a scroll area, so those two stay in view however long the report is.
void fillReport(QDialog* dialog, QVBoxLayout* root, const Json& report) {
    using namespace appointments;
    const std::vector<Json> rows = json::listOfMapsAt(report, "appointments");
    // The tallies are counted here from the rows, while the total is read from the report's own
    // field. The two are independent, so the cards need not add up to the total.
    const ReportTally tally = tallyReport(rows);
    const qint64 total = json::integer(report, "total");

    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(MaterialIcons::label(u"checklist", QColor(0x3949AB), 24, dialog));
    titleRow->addWidget(plain(QStringLiteral("Complete Appointments Report"), dialog, QStringLiteral("reportTitle"),
                              QStringLiteral("font-size: 20px; font-weight: 700;")),
                        1);
    root->addLayout(titleRow);

    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // The two-argument arg fills %1 and %2 in one pass; the total then takes the remaining %3.
    col->addWidget(plain(QStringLiteral("Period: %1 to %2 · Total Appointments: %3")
                             .arg(json::str(report, "from_date"), json::str(report, "to_date"))
                             .arg(total),
                         content, QStringLiteral("reportPeriod"), QStringLiteral("color: #64748B;")));

    auto* metrics = new QWidget(content);
    auto* flow = new FlowLayout(metrics, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(metricCard(QStringLiteral("Total Bookings"), QString::number(total), QColor(0x1565C0), QStringLiteral("metricTotal"), metrics));
    flow->addWidget(metricCard(QStringLiteral("Completed"), QString::number(tally.completed), QColor(0x2E7D32), QStringLiteral("metricCompleted"), metrics));
    flow->addWidget(metricCard(QStringLiteral("Patient Arrived"), QString::number(tally.arrived), QColor(0x00897B), QStringLiteral("metricArrived"), metrics));
    flow->addWidget(metricCard(QStringLiteral("No-Shows"), QString::number(tally.noShow), QColor(0xC62828), QStringLiteral("metricNoShow"), metrics));
    flow->addWidget(metricCard(QStringLiteral("Rescheduled"), QString::number(tally.rescheduled), QColor(0xEF6C00), QStringLiteral("metricRescheduled"), metrics));
    flow->addWidget(metricCard(QStringLiteral("Total Fees"), wholeRupees(tally.feesPaise), QColor(0x3949AB), QStringLiteral("metricFees"), metrics));
    col->addWidget(metrics);

    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    col->addWidget(plain(QStringLiteral("Detailed Appointments Log"), content, {}, QStringLiteral("font-weight: 700; font-size: 15px;")));
    // An empty period still shows the metric cards; the message replaces just the log.
    if (rows.empty()) {
        col->addWidget(plain(QStringLiteral("No records found for this period."), content, QStringLiteral("reportEmpty"),
                             QStringLiteral("color: #64748B;")));
    } else {
        // The log scrolls inside the outer scroll area and is capped at 280 pixels, so many rows
        // do not stretch the page.
        auto* logScroll = new QScrollArea(content);
        logScroll->setObjectName(QStringLiteral("reportLog"));
        logScroll->setWidgetResizable(true);
        logScroll->setMaximumHeight(280);
        logScroll->setStyleSheet(QStringLiteral("#reportLog { border: 1px solid #E2E8F0; border-radius: 10px; }"));
        auto* logBody = new QWidget(logScroll);
        logScroll->setWidget(logBody);
        auto* logLayout = new QVBoxLayout(logBody);
        logLayout->setContentsMargins(12, 8, 12, 8);
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json& row = rows[i];
            // Lines go between entries, not around them: three rows get two lines.
            if (i > 0) {
                auto* sep = new QFrame(logBody);
                sep->setFrameShape(QFrame::HLine);
                logLayout->addWidget(sep);
            }
            const QString status = json::str(row, "status");
            auto* entry = new QHBoxLayout();
            auto* text = new QVBoxLayout();
            text->addWidget(plain(QStringLiteral("%1 · %2 at %3")
                                      .arg(json::str(row, "patient_code", QStringLiteral("Patient")), json::str(row, "date"),
                                           json::str(row, "time", QStringLiteral("—"))),
                                  logBody, QStringLiteral("reportRowTitle"), QStringLiteral("font-weight: 600;")));
            // The fee arrives as a number of rupees and becomes Money before it is formatted. The
            // status is printed here as the server sent it.
            text->addWidget(plain(QStringLiteral("Status: %1 · Fee: %2 (%3)")
                                      .arg(status, rupees(Money::fromRupees(json::number(row, "fee"))),
                                           json::str(row, "fee_collection_status", QStringLiteral("after_consultation"))),
                                  logBody, QStringLiteral("reportRowDetail"), QStringLiteral("color: #475569; font-size: 12px;")));
            entry->addLayout(text, 1);
            // The colour is looked up with the raw status and just the label is upper-cased, so
            // "no_show" reads NO_SHOW.
            entry->addWidget(plain(status.toUpper(), logBody, {},
                                   QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(statusColor(status).name())));
            logLayout->addLayout(entry);
        }
        col->addWidget(logScroll);
    }
    col->addStretch(1);
    root->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(closeButton(dialog));
    root->addLayout(buttons);
}

}  // namespace

// Returns without waiting for the reply, so the caller can show the dialog with the ring turning.
QDialog* createAppointmentsReportDialog(QWidget* parent, AppointmentRepository& repo, QString clinicId,
                                        std::optional<QString> date) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("appointmentsReportDialog"));
    dialog->setWindowTitle(QStringLiteral("Appointments Report"));
    dialog->setModal(true);
    auto* root = new QVBoxLayout(dialog);
    root->setContentsMargins(24, 20, 24, 16);
    auto* ring = new ProgressRing(40, dialog);
    ring->setObjectName(QStringLiteral("reportProgress"));
    ring->setFixedHeight(100);
    root->addWidget(ring, 0, Qt::AlignCenter);
    // Becomes null when the dialog is deleted. The lambda below captures nothing and takes its
    // values as parameters: a coroutine keeps its parameters in its own frame, whereas captures
    // would live in the closure, which ends when this function returns.
    QPointer<QDialog> guard(dialog);

    // The request runs while the dialog shows; its reply fills the same dialog.
    auto work = [](QPointer<QDialog> guard, QVBoxLayout* root, AppointmentRepository& repo, QString clinicId,
                   std::optional<QString> date) -> QCoro::Task<void> {
        // The same date serves as start and end, so a given date means a one-day report; without
        // one both ends stay open.
        const auto outcome = co_await attempt(repo.getReport(clinicId, date, date));
        // The root layout dies with the dialog, so this test has to come before root is touched.
        if (!guard) co_return;
        clear(root);
        if (!outcome.ok()) {
            root->addWidget(plain(QStringLiteral("Appointments Report"), guard, QStringLiteral("reportTitle"),
                                  QStringLiteral("font-size: 20px; font-weight: 700;")));
            root->addWidget(plain(QStringLiteral("Could not generate report: ") + errorText(outcome.error), guard,
                                  QStringLiteral("reportError")));
            auto* buttons = new QHBoxLayout();
            buttons->addStretch(1);
            buttons->addWidget(closeButton(guard));
            root->addLayout(buttons);
            // Resizes a top-level dialog only; inside another widget the size belongs to the host.
            if (guard->isWindow()) guard->resize(420, 180);
            co_return;
        }
        fillReport(guard, root, *outcome.value);
        if (guard->isWindow()) {
            QWidget* window = guard->parentWidget() ? guard->parentWidget()->window() : nullptr;
            // A parent window narrower than 700 gets 92 percent of its width, so 600 gives 552.
            // From 700 upwards, or without a parent, the width is 650.
            const int width = window && window->width() < 700 ? int(window->width() * 0.92) : 650;
            guard->resize(width, 640);
        }
    };
    fireAndForget(work(guard, root, repo, clinicId, date));
    return dialog;
}

QCoro::Task<void> showAppointmentsReport(QWidget* parent, AppointmentRepository& repo, QString clinicId,
                                         std::optional<QString> date) {
    QDialog* dialog = createAppointmentsReportDialog(parent, repo, std::move(clinicId), std::move(date));
    QPointer<QDialog> guard(dialog);
    co_await openDialog(dialog);
    // The dialog may have been deleted together with its parent during the wait, hence the guard.
    // Deletion is deferred to the event loop because the dialog may still be finishing the signal
    // that closed it.
    if (guard) guard->deleteLater();
}
