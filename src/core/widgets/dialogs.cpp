/*
 * Opens dialogs without blocking and turns their end into a result a coroutine can await.
 * openDialog joins two possible endings, finished and destroyed, into one signal and waits for it.
 * showAlert builds its dialog, lets each button finish with its index plus one, awaits openDialog
 * and converts the code back to an index.
 */
#include "core/widgets/dialogs.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/material_icons.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// How an open dialog ended. A dialog destroyed while open (its window closed under it) never
// emits finished, so its awaiter would stay suspended for ever; its destruction ends it too.
class DialogEnd : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended(int result);
};

QCoro::Task<int> openDialog(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    // Lives in the coroutine frame, so it outlasts the suspension. As the receiver or context of
    // both connections it also ends them when the coroutine is done.
    DialogEnd end;
    // Both connections are made before open(), so no ending can slip past the wait.
    QObject::connect(dialog, &QDialog::finished, &end, &DialogEnd::ended);
    QObject::connect(dialog, &QObject::destroyed, &end, [&end] { Q_EMIT end.ended(QDialog::Rejected); });
    DialogFit::apply(dialog);
    dialog->open();
    const int result = co_await qCoro(&end, &DialogEnd::ended);
    // A dialog destroyed by now counts as rejected, whatever code it had sent.
    co_return guard ? result : static_cast<int>(QDialog::Rejected);
}

namespace {
// While not dismissible, it swallows Escape and refuses close events. The button handler sets
// closingByButton before calling done(), so a close that follows a button press is let through.
class AlertDialog : public QDialog {
public:
    AlertDialog(QWidget* parent, bool dismissible) : QDialog(parent), dismissible_(dismissible) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!dismissible_ && e->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!dismissible_ && !closingByButton) {
            e->ignore();
            return;
        }
        QDialog::closeEvent(e);
    }

public:
    bool closingByButton = false;

private:
    bool dismissible_;
};
}  // namespace

// The reference parameters are read only before the co_await. A coroutine frame keeps the
// reference, not the object behind it, so using them after the suspension could touch strings that
// are gone. The buttons are passed by value.
QCoro::Task<int> showAlert(QWidget* parent, const QString& title, const QString& text, QList<AlertButton> buttons,
                           bool barrierDismissible, QDialog** created, const QString& titleIcon) {
    auto* dialog = new AlertDialog(parent, barrierDismissible);
    dialog->setObjectName(QStringLiteral("alertDialog"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    // The dialog has to survive its own closing, because it is deleted explicitly after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 700;"));
    if (titleIcon.isEmpty()) {
        layout->addWidget(titleLabel);
    } else {
        auto* titleRow = new QHBoxLayout();
        titleRow->setSpacing(10);
        auto* symbol = MaterialIcons::label(titleIcon, AppTheme::current().colors.primary, 26, dialog);
        symbol->setObjectName(QStringLiteral("dialogTitleIcon"));
        titleRow->addWidget(symbol);
        titleRow->addWidget(titleLabel, 1);
        layout->addLayout(titleRow);
    }
    auto* textLabel = new QLabel(text, dialog);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(buttons[i].label, dialog);
        b->setProperty("variant", buttons[i].filled ? "filled" : "text");
        if (!buttons[i].icon.isEmpty()) {
            const AppColors& colors = AppTheme::current().colors;
            b->setIcon(MaterialIcons::icon(buttons[i].icon, buttons[i].filled ? colors.onPrimary : colors.primary, 18));
        }
        // The main action takes the focus and answers Return.
        if (buttons[i].filled && !buttons[i].destructive) b->setDefault(true);
        // Replaces the variant set above, so a destructive button is filled even when `filled` is
        // false. Push buttons in a dialog are auto-default and would answer Return once focused,
        // so that is switched off as well.
        if (buttons[i].destructive) {
            const AppColors& colors = AppTheme::current().colors;
            b->setProperty("variant", "filled");
            b->setProperty("destructive", true);
            b->setAutoDefault(false);
            b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                 .arg(AppTheme::cssColor(colors.error), AppTheme::cssColor(colors.onError)));
        }
        // The offset of one keeps the first button apart from QDialog::Rejected, which is 0:
        // button 0 finishes with 1, button 1 with 2.
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, i] {
            dialog->closingByButton = true;
            dialog->done(i + 1);
        });
        row->addWidget(b);
    }
    layout->addLayout(row);
    // Written before the wait, so the caller can reach the dialog while it is open.
    if (created) *created = dialog;
    QPointer<QDialog> guard(dialog);
    const int code = co_await openDialog(dialog);
    // The dialog may have gone with its parent, hence the guard. deleteLater() leaves the deletion
    // to the event loop, so the dialog is not destroyed inside its own signal.
    if (guard) guard->deleteLater();
    // Code 2 becomes index 1, while 0 from a dismissal becomes -1.
    co_return code >= 1 ? code - 1 : -1;
}

#include "dialogs.moc"
