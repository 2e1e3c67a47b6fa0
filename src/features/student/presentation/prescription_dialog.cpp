/*
 * Collects a remedy, a potency and a rationale, sends them for grading and shows the graded
 * result. Each edit goes straight into the StudentPracticeState, which must outlive the dialog; a
 * change of the remedy also rebuilds the suggestion list. trySubmit() just checks the fields and
 * accepts. The sending is done by open(), which waits for the dialog to close and then reads the
 * values back from the state. showEvaluation() is independent of that class and builds a dialog
 * from the score and text it is given.
 */
#include "features/student/presentation/prescription_dialog.h"

#include "core/app/async.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

// Each field is filled from the state before its change signal is connected, so loading a draft
// does not write it back. For the same reason the suggestion list is not built by the signal at
// this point, and the constructor ends with its own refreshSuggestions().
PrescriptionDialog::PrescriptionDialog(StudentPracticeState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("PrescriptionDialog"));
    setWindowTitle(QStringLiteral("Submit Simillimum & Totality"));
    setMaximumWidth(480);
    setMinimumWidth(420);
    resize(480, 660);
    auto* outer = new QVBoxLayout(this);
    auto* area = ps::verticalScroll(this);
    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(8);

    auto* head = new QHBoxLayout();
    auto* bag = new QLabel(page);
    MaterialIcons::setOn(bag, u"medical_services", ps::teal(), 24);
    bag->setAccessibleName(QStringLiteral("Prescription"));
    head->addWidget(bag);
    head->addWidget(ps::label(QStringLiteral("Submit Simillimum & Totality"), page, 17, QFont::Bold), 1);
    l->addLayout(head);
    auto* intro = ps::label(QStringLiteral("Select your indicated homeopathic simillimum and summarize your clinical rationale based on "
                                           "modalities and generals."),
                            page, 12);
    intro->setStyleSheet(QStringLiteral("color: #546E7A;"));
    l->addWidget(intro);

    auto* remedyLabel = ps::label(QStringLiteral("Selected Simillimum Remedy *"), page, 12, QFont::DemiBold);
    l->addWidget(remedyLabel);
    auto* remedyRow = new QHBoxLayout();
    remedy_ = new QLineEdit(state_.remedy, page);
    remedy_->setObjectName(QStringLiteral("remedyField"));
    remedy_->setPlaceholderText(QStringLiteral("Search remedy (e.g. Aconitum, Bryonia, Nux...)"));
    remedyLabel->setBuddy(remedy_);
    remedyRow->addWidget(remedy_, 1);
    remedyEnd_ = new QToolButton(page);
    remedyEnd_->setObjectName(QStringLiteral("remedyClear"));
    remedyEnd_->setAutoRaise(true);
    // Out of the Tab order, so Tab leads from the remedy field straight to the suggestions.
    remedyEnd_->setFocusPolicy(Qt::NoFocus);
    remedyRow->addWidget(remedyEnd_);
    l->addLayout(remedyRow);
    suggestions_ = new QListWidget(page);
    suggestions_->setObjectName(QStringLiteral("remedySuggestions"));
    suggestions_->setAccessibleName(QStringLiteral("Remedy suggestions"));
    suggestions_->setMaximumHeight(200);
    suggestions_->setUniformItemSizes(true);
    suggestions_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #CFD8DC; border-radius: 6px; }"
                                               "QListWidget::item { padding: 3px 6px; border-bottom: 1px solid #ECEFF1; }"));
    l->addWidget(suggestions_);
    connect(remedy_, &QLineEdit::textChanged, this, [this](const QString& t) {
        state_.remedy = t;
        refreshSuggestions();
    });
    connect(remedyEnd_, &QToolButton::clicked, this, [this] {
        // With text present, clear() fires textChanged, which empties the state's remedy and
        // refreshes the list. With an empty field the button just moves the focus there.
        if (!remedy_->text().isEmpty()) remedy_->clear();
        remedy_->setFocus();
    });
    // Activation covers the keyboard and double click, itemClicked the single click. item->text()
    // hands choose() a copy, which matters because choosing rebuilds the list and deletes the
    // item.
    connect(suggestions_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(item->text()); });
    connect(suggestions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(item->text()); });
    remedy_->installEventFilter(this);
    suggestions_->installEventFilter(this);

    // The label has a buddy, so a lone "&" would be taken as a shortcut mark. caption() doubles it
    // and the label shows one.
    auto* potencyLabel = ps::label(ps::caption(QStringLiteral("Potency & Scale")), page, 12, QFont::DemiBold);
    l->addWidget(potencyLabel);
    potency_ = new QComboBox(page);
    potency_->setObjectName(QStringLiteral("potencyField"));
    for (const pr::Potency& p : pr::potencies()) potency_->addItem(MaterialIcons::icon(u"speed", ps::teal(), 16), p.label, p.value);
    // findData() gives -1 for a potency that is not in the list; max(0, -1) then shows the first
    // entry and not a blank box.
    potency_->setCurrentIndex(std::max(0, potency_->findData(state_.potency)));
    potencyLabel->setBuddy(potency_);
    // Stores the entry's data (p.value), not the label on show, since the lookup above searches by
    // that value.
    connect(potency_, &QComboBox::currentIndexChanged, this, [this](int i) { state_.potency = potency_->itemData(i).toString(); });
    l->addWidget(potency_);

    auto* rationaleLabel = ps::label(ps::caption(QStringLiteral("Totality Rationale & Modalities *")), page, 12, QFont::DemiBold);
    l->addWidget(rationaleLabel);
    rationale_ = new QPlainTextEdit(state_.rationale, page);
    rationale_->setObjectName(QStringLiteral("rationaleField"));
    rationale_->setPlaceholderText(QStringLiteral("Explain why this remedy matches the patient's mental generals, thermal reactions, thirst, "
                                                  "and modalities (< & >)..."));
    // Tab moves on to the next control and does not type a tab character into the text.
    rationale_->setTabChangesFocus(true);
    // Room for four lines plus 16px for margins and frame: a line spacing of 17 gives 4 * 17 + 16
    // = 84px. Longer text scrolls inside the field.
    rationale_->setFixedHeight(rationale_->fontMetrics().lineSpacing() * 4 + 16);
    rationaleLabel->setBuddy(rationale_);
    connect(rationale_, &QPlainTextEdit::textChanged, this, [this] { state_.rationale = rationale_->toPlainText(); });
    l->addWidget(rationale_);

    // The tray is read once, here. A rubric added while the dialog is open does not appear in this
    // box.
    const std::vector<Json>& tray = state_.rubricsTray();
    if (!tray.empty()) {
        auto* box = new QFrame(page);
        box->setObjectName(QStringLiteral("attachedRubrics"));
        box->setStyleSheet(QStringLiteral("QFrame#attachedRubrics { background: #E8F5E9; border: 1px solid #A5D6A7; border-radius: 8px; }"));
        auto* bl = new QVBoxLayout(box);
        auto* title = ps::label(QStringLiteral("Attached Rubrics (%1):").arg(tray.size()), box, 12, QFont::Bold);
        title->setObjectName(QStringLiteral("attachedRubricsTitle"));
        bl->addWidget(title);
        // At most six rubrics are listed, while the title counts the whole tray: with nine, it
        // says 9 above six chips.
        for (size_t i = 0; i < tray.size() && i < 6; ++i) {
            auto* chip = ps::label(pr::rubricText(tray[i]), box, 11);
            chip->setObjectName(QStringLiteral("rubricChip"));
            chip->setStyleSheet(QStringLiteral("background: white; border: 1px solid #A5D6A7; border-radius: 10px; padding: 2px 8px;"));
            bl->addWidget(chip);
        }
        l->addWidget(box);
    }
    l->addStretch();
    // The page gets its layout before it is handed over, as QScrollArea expects. From here on the
    // area owns the page, which was created without a parent.
    area->setWidget(page);
    outer->addWidget(area, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelPrescription"));
    // Keeps Cancel from becoming the default button when it gets the focus; that role stays with
    // Submit.
    cancel->setAutoDefault(false);
    ps::outlined(cancel);
    auto* submit = new QPushButton(MaterialIcons::icon(u"send", Qt::white), QStringLiteral("Submit for Evaluation"));
    submit->setObjectName(QStringLiteral("submitPrescription"));
    ps::filled(submit);
    submit->setDefault(true);
    // ActionRole makes the box emit neither accepted() nor rejected() for this button, so the
    // dialog is accepted through the checks of trySubmit().
    buttons->addButton(submit, QDialogButtonBox::ActionRole);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, [this] { trySubmit(); });
    outer->addWidget(buttons);
    // setTabOrder() needs both widgets in the same window, so the chain is set after the page and
    // the buttons have been added. Submit comes before Cancel, whatever order the platform draws
    // them in.
    setTabOrder(remedy_, suggestions_);
    setTabOrder(suggestions_, potency_);
    setTabOrder(potency_, rationale_);
    setTabOrder(rationale_, submit);
    setTabOrder(submit, cancel);
    refreshSuggestions();
    remedy_->setFocus();
}

// Brings the end button and the list in line with the field's text. It runs at the end of the
// constructor and on each text change, including those made by clear() and choose().
void PrescriptionDialog::refreshSuggestions() {
    const bool empty = remedy_->text().isEmpty();
    remedyEnd_->setIcon(MaterialIcons::icon(empty ? u"arrow_drop_down" : u"close", QColor(0x54, 0x6E, 0x7A), 18));
    remedyEnd_->setToolTip(empty ? QStringLiteral("Remedy suggestions") : QStringLiteral("Clear remedy"));
    remedyEnd_->setAccessibleName(remedyEnd_->toolTip());
    suggestions_->clear();
    for (const QString& name : pr::remedySuggestions(remedy_->text())) {
        // Constructing the item with the list as parent also appends it. The list owns it, and the
        // next clear() deletes it.
        auto* item = new QListWidgetItem(MaterialIcons::icon(u"check_circle", ps::teal(), 14), name, suggestions_);
        (void)item;
    }
    // One suggestion that equals the text letter for letter has nothing to add, so the list hides.
    // The comparison minds case: if "bryonia" is typed and "Bryonia" is the one suggestion, the
    // list stays open.
    const bool exact = suggestions_->count() == 1 && suggestions_->item(0)->text() == remedy_->text();
    suggestions_->setVisible(suggestions_->count() > 0 && !exact);
    if (suggestions_->count() > 0) {
        // Row height times count, plus the frame on both sides and 2px spare. Three rows of 24px
        // with a 1px frame need 72 + 2 + 2 = 76px; ten rows would need 244px and are held at
        // 200px, where the list scrolls.
        const int rows = suggestions_->sizeHintForRow(0) * suggestions_->count() + 2 * suggestions_->frameWidth() + 2;
        suggestions_->setFixedHeight(std::min(200, rows));
    }
}

// Takes over a suggestion as if it had been typed: setText() fires textChanged, which stores the
// name and rebuilds the list. The focus is set last because that rebuild can hide the list while
// it still has the focus.
void PrescriptionDialog::choose(const QString& name) {
    remedy_->setText(name);
    remedy_->setCursorPosition(static_cast<int>(name.size()));
    remedy_->setFocus();
}

// Lets the keyboard go from the field into the list and choose there. Other events, and Down while
// the list is hidden, pass on to the usual handling.
bool PrescriptionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == remedy_ && key->key() == Qt::Key_Down && suggestions_->isVisible()) {
            suggestions_->setFocus();
            suggestions_->setCurrentRow(0);
            return true;
        }
        if (watched == suggestions_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (QListWidgetItem* item = suggestions_->currentItem()) choose(item->text());
            // Consumed even without a current item. Left alone, Return would go on from the list
            // to the dialog and press Submit, sending the form while the user was still picking a
            // remedy.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrescriptionDialog::trySubmit() {
    // Text of spaces alone counts as missing. If both fields are blank the remedy gets the focus
    // first; the dialog stays open and the draft remains in the state.
    if (remedy_->text().trimmed().isEmpty() || rationale_->toPlainText().trimmed().isEmpty()) {
        state_.snack(QStringLiteral("Please provide remedy name and clinical reasoning totality!"), true);
        (remedy_->text().trimmed().isEmpty() ? static_cast<QWidget*>(remedy_) : rationale_)->setFocus();
        return;
    }
    accept();
}

namespace PracticePrescription {

// Runs across a wait in which the window, the dialog or the state may be destroyed, so it holds
// the last two through QPointers and does not touch context after the dialog is made.
QCoro::Task<void> open(QWidget* context, StudentPracticeState& state) {
    QPointer<StudentPracticeState> alive(&state);
    QPointer<PrescriptionDialog> dialog = new PrescriptionDialog(state, context->window());
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    // alive is tested before state.isClosed(), because the reference must not be used once the
    // object is gone. A cancelled dialog also ends here, with its draft kept in the state.
    if (result != QDialog::Accepted || !alive || state.isClosed()) co_return;
    // The state holds the text exactly as typed, so the outer blanks come off here. The potency is
    // not passed, having been written to the state by its combo box.
    co_await state.submitPrescription(state.remedy.trimmed(), state.rationale.trimmed());
}

// feedback is taken by value, so the coroutine has its own copy and does not depend on the
// caller's string.
QCoro::Task<void> showEvaluation(QWidget* context, int score, QString feedback) {
    const bool excellent = pr::isExcellent(score);
    // Title, icon and colours all follow from the one score: 82 gives the star and the green box,
    // 60 the info icon and the amber box.
    const ps::Band band = ps::band(score);
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("EvaluationDialog"));
    dialog->setWindowTitle(excellent ? QStringLiteral("Excellent Prescription!") : QStringLiteral("Clinical Case Evaluated"));
    dialog->setMinimumWidth(380);
    dialog->setMaximumWidth(520);
    auto* l = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(dialog);
    MaterialIcons::setOn(icon, excellent ? u"star" : u"info", excellent ? ps::amber() : ps::teal(), 26);
    icon->setAccessibleName(excellent ? QStringLiteral("Excellent") : QStringLiteral("Evaluated"));
    head->addWidget(icon);
    auto* title = ps::label(dialog->windowTitle(), dialog, 17, QFont::Bold);
    title->setObjectName(QStringLiteral("evaluationTitle"));
    head->addWidget(title, 1);
    l->addLayout(head);
    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget();
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("scoreBox"));
    box->setProperty("excellent", excellent);
    // The selector names this one frame. A plain QFrame rule would also draw the border around the
    // labels inside, as QLabel is a QFrame.
    box->setStyleSheet(QStringLiteral("QFrame#scoreBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(band.background.name(), band.border.name()));
    auto* bl = new QHBoxLayout(box);
    auto* scoreLabel = ps::label(QStringLiteral("Clinical Score:"), box, 13, QFont::DemiBold);
    scoreLabel->setStyleSheet(QStringLiteral("color: %1;").arg(band.text.name()));
    bl->addWidget(scoreLabel, 1);
    auto* scoreValue = ps::label(QStringLiteral("%1 / 100").arg(score), box, 22, QFont::Bold);
    scoreValue->setObjectName(QStringLiteral("scoreValue"));
    scoreValue->setWordWrap(false);
    scoreValue->setStyleSheet(QStringLiteral("color: %1;").arg(band.text.name()));
    bl->addWidget(scoreValue);
    pl->addWidget(box);
    pl->addWidget(ps::label(QStringLiteral("Professor Clinical Feedback & Rationale:"), page, 12, QFont::Bold));
    auto* fb = ps::label(feedback, page, 13);
    fb->setObjectName(QStringLiteral("evaluationFeedback"));
    // Lets the student select and copy the feedback.
    fb->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fb->setStyleSheet(QStringLiteral("background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; padding: 8px;"));
    pl->addWidget(fb);
    pl->addStretch();
    area->setWidget(page);
    // The button below stays outside the scroll area, so it remains in view however long the
    // feedback is.
    l->addWidget(area, 1);
    auto* cont = new QPushButton(QStringLiteral("Continue Learning"), dialog);
    cont->setObjectName(QStringLiteral("continueLearning"));
    cont->setDefault(true);
    ps::filled(cont);
    QObject::connect(cont, &QPushButton::clicked, dialog, &QDialog::accept);
    l->addWidget(cont, 0, Qt::AlignRight);
    QPointer<QDialog> guard(dialog);
    // The result is not looked at: the button, Escape and closing the window all end the wait
    // alike. The guard is null if the parent window took the dialog with it.
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}

}  // namespace PracticePrescription
