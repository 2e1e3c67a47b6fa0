/*
 * Shows the account's family members as cards under a banner, with ways to add, edit and remove
 * them. The widgets are built and the list is loaded on the first show. load() is the hub: it
 * fetches the list, replaces members_ and calls showList(), which rebuilds the cards and picks the
 * page to show from list_. Adding, editing and removing do not touch members_ themselves; when
 * they succeed they end in another load(). These methods are coroutines, so each holds a QPointer
 * to the page and checks it after a wait.
 */
#include "features/diet/presentation/family_members_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/list_pages.h"
#include "features/diet/presentation/diet_widgets.h"
#include "features/patient_portal/add_edit_family_member_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ChipColours {
    QColor background;
    QColor text;
    const char16_t* icon;
};

// weight matters for the neutral look alone, where it picks between the two measurement icons.
ChipColours coloursOf(FamilyVitalChip::Look look, bool weight) {
    switch (look) {
    case FamilyVitalChip::Look::blood: return {QColor(0xFD, 0xEC, 0xEC), QColor(0xB7, 0x1C, 0x1C), u"bloodtype"};
    case FamilyVitalChip::Look::diabetes: return {QColor(0xFF, 0xF3, 0xE0), QColor(0xE6, 0x51, 0x00), u"warning_amber"};
    case FamilyVitalChip::Look::pressure: return {QColor(0xE3, 0xF2, 0xFD), QColor(0x0D, 0x47, 0xA1), u"speed"};
    case FamilyVitalChip::Look::thyroid: return {QColor(0xF3, 0xE5, 0xF5), QColor(0x6A, 0x1B, 0x9A), u"medical_services"};
    case FamilyVitalChip::Look::neutral: break;
    }
    return {QColor(0xF1, 0xF5, 0xF9), QColor(0x33, 0x41, 0x55), weight ? u"monitor_weight" : u"straighten"};
}

QWidget* vitalChip(const FamilyVitalChip& chip, QWidget* parent) {
    // The weight icon hangs on the text starting with "Weight", as vitalChips() writes it;
    // rewording that label would give the weight chip the height icon.
    const ChipColours c = coloursOf(chip.look, chip.text.startsWith(QLatin1String("Weight")));
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("vitalChip"));
    // QLabel derives from QFrame, so without the object name the background and radius would also
    // apply to the icon and text labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#vitalChip { background: %1; border-radius: 8px; }").arg(c.background.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(4);
    auto* icon = new QLabel(box);
    MaterialIcons::setOn(icon, QString::fromUtf16(c.icon), c.text, 13);
    row->addWidget(icon);
    auto* text = new QLabel(chip.text, box);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("vitalChipText"));
    QFont font = text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    row->addWidget(text);
    return box;
}

bool filled(const std::optional<QString>& value) { return value && !value->isEmpty(); }

}  // namespace

// Chips come in a fixed order, and an absent or empty value gives none. Height "170 cm", diabetes
// "No" and thyroid "Hypo" give two chips, "Height: 170 cm" and "Thyroid: Hypo".
std::vector<FamilyVitalChip> FamilyMembersPage::vitalChips(const FamilyMemberModel& m) {
    std::vector<FamilyVitalChip> chips;
    using Look = FamilyVitalChip::Look;
    if (filled(m.height)) chips.push_back({QStringLiteral("Height: ") + *m.height, Look::neutral});
    if (filled(m.weight)) chips.push_back({QStringLiteral("Weight: ") + *m.weight, Look::neutral});
    if (filled(m.bloodGroup)) chips.push_back({QStringLiteral("Blood: ") + *m.bloodGroup, Look::blood});
    if (filled(m.diabetes) && *m.diabetes != QLatin1String("No"))
        chips.push_back({QStringLiteral("Diabetes: ") + *m.diabetes, Look::diabetes});
    // Left out for "Normal" only: an answer "No" is still shown.
    if (filled(m.bloodPressure) && *m.bloodPressure != QLatin1String("Normal"))
        chips.push_back({QStringLiteral("BP: ") + *m.bloodPressure, Look::pressure});
    if (filled(m.thyroid) && *m.thyroid != QLatin1String("No"))
        chips.push_back({QStringLiteral("Thyroid: ") + *m.thyroid, Look::thyroid});
    return chips;
}

// Joins what is known: relation "Wife", gender "Female" and age 34 give "Wife • Female • 34 yrs";
// without an age it ends at "Female".
QString FamilyMembersPage::tagText(const FamilyMemberModel& m) {
    QString tag = m.relation;
    if (m.gender) tag += QStringLiteral(" • ") + *m.gender;
    if (m.age) tag += QStringLiteral(" • ") + QString::number(*m.age) + QStringLiteral(" yrs");
    return tag;
}

FamilyMembersPage::FamilyMembersPage(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    setObjectName(QStringLiteral("familyMembersPage"));
}

// build() has to come first, because load() draws through showList(), which returns early while
// stack_ is null. started_ limits the automatic load to the first show; later shows keep the list
// as it is.
void FamilyMembersPage::showEvent(QShowEvent* event) {
    if (!built_) build();
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        fireAndForget(load());
    }
}

void FamilyMembersPage::build() {
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    const TextScale& t = AppTheme::current().text;

    loading_ = diet_ui::loadingPage(stack_, diet_ui::accent());
    stack_->addWidget(loading_);

    const FailurePage failure =
        diet_ui::centredFailure(stack_, QStringLiteral("familyListFailure"), QStringLiteral("Your family members could not be loaded."));
    failure_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    stack_->addWidget(failure_);

    // The 96-pixel bottom margin lets the last card scroll clear of the add button that floats
    // over the page's corner.
    ScrollColumn page = scrollColumn(stack_, 900, QMargins(20, 16, 20, 96));
    rows_ = page.scroll;
    QFrame* banner = diet_ui::card(page.column, QStringLiteral("familyBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#familyBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 #004D40, stop:1 #00897B); border-radius: 18px; }"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 18, 20, 18);
    bannerRow->setSpacing(16);
    auto* bannerIcon = new QLabel(banner);
    MaterialIcons::setOn(bannerIcon, u"family_restroom", Qt::white, 40);
    bannerRow->addWidget(bannerIcon);
    auto* bannerText = new QVBoxLayout();
    TextStyle white = t.titleLarge;
    white.color = Qt::white;
    bannerText->addWidget(diet_ui::label(QStringLiteral("One Account for the Whole Family"), white, banner));
    TextStyle whiteBody = t.bodyMedium;
    whiteBody.color = QColor(0xE0, 0xF2, 0xF1);
    bannerText->addWidget(diet_ui::label(QStringLiteral("Add your spouse, children, and parents to book consultations, "
                                                        "order medicines, and view customized diet plans for everyone."),
                                         whiteBody, banner));
    bannerRow->addLayout(bannerText, 1);
    page.layout->addWidget(banner);

    // The cards get a host and layout of their own, so showList() can empty that layout without
    // touching the banner or the empty state.
    auto* cardsHost = new QWidget(page.column);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 4, 0, 0);
    cards_->setSpacing(12);
    page.layout->addWidget(cardsHost);

    empty_ = new QWidget(page.column);
    empty_->setObjectName(QStringLiteral("familyEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 32, 0, 0);
    emptyColumn->setSpacing(10);
    auto* group = new QLabel(empty_);
    MaterialIcons::setOn(group, u"groups", AppTheme::current().colors.outline, 72);
    emptyColumn->addWidget(group, 0, Qt::AlignHCenter);
    QLabel* emptyTitle = diet_ui::label(QStringLiteral("No family members added yet"), t.titleMedium, empty_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    TextStyle muted = t.bodyMedium;
    muted.color = AppTheme::current().colors.onSurfaceVariant;
    QLabel* emptyText = diet_ui::label(
        QStringLiteral("Add your family members (Wife, Husband, Children, Parents) to consult doctors seamlessly."), muted, empty_);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto* addNow = diet_ui::filledButton(QStringLiteral("Add Member Now"), empty_, QStringLiteral("familyAddNow"));
    emptyColumn->addWidget(addNow, 0, Qt::AlignHCenter);
    connect(addNow, &QPushButton::clicked, this, [this] { fireAndForget(addOrEdit(std::nullopt)); });
    page.layout->addWidget(empty_);
    page.layout->addStretch(1);
    stack_->addWidget(rows_);

    // Parented to the page and kept out of its layout, so it floats above whichever stack page
    // shows; placeAddButton() sets its position.
    add_ = diet_ui::filledButton(QStringLiteral("Add Family Member"), this, QStringLiteral("familyAdd"));
    add_->setIcon(MaterialIcons::icon(u"person_add", Qt::white, 20));
    // Appended after the button's own rules: at equal specificity the later one wins, so radius
    // and padding change while the accent, hover and disabled colours stay.
    add_->setStyleSheet(add_->styleSheet() + QStringLiteral("QPushButton { border-radius: 24px; padding: 12px 22px; }"));
    add_->raise();
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(addOrEdit(std::nullopt)); });
    showList();
    placeAddButton();
    FormKeys::focusOnShow(this, add_);
}

void FamilyMembersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

// Does the work of a layout for the floating button, 24 pixels from the right and bottom edges: on
// a 1000 by 700 page a 200 by 44 button lands at 776, 632. A resize can arrive before build(),
// hence the null check.
void FamilyMembersPage::placeAddButton() {
    if (!add_) return;
    add_->adjustSize();
    add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
    add_->raise();
}

QWidget* FamilyMembersPage::memberCard(const FamilyMemberModel& m) {
    QFrame* card = diet_ui::card(rows_, QStringLiteral("familyCard"));
    card->setAccessibleName(m.fullName);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 12, 14);
    column->setSpacing(10);
    const TextScale& t = AppTheme::current().text;
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    const QString initial = m.fullName.isEmpty() ? QStringLiteral("F") : m.fullName.left(1).toUpper();
    auto* avatar = new QLabel(initial, card);
    avatar->setObjectName(QStringLiteral("familyAvatar"));
    avatar->setTextFormat(Qt::PlainText);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(44, 44);
    avatar->setStyleSheet(QStringLiteral("QLabel { background: #E0F2F1; color: #00695C; border-radius: 22px;"
                                         " font-size: 18px; font-weight: 700; }"));
    top->addWidget(avatar);
    auto* names = new QVBoxLayout();
    names->setSpacing(4);
    names->addWidget(diet_ui::label(m.fullName, t.titleMedium, card, QStringLiteral("familyName")));
    QLabel* tag = diet_ui::label(tagText(m), t.labelMedium, card, QStringLiteral("familyTag"));
    tag->setStyleSheet(QStringLiteral("QLabel { background: #E0F2F1; color: #00695C; border-radius: 6px; padding: 2px 8px; }"));
    // Kept on one line and left-aligned, so the coloured pill is as wide as its text and does not
    // fill the column.
    tag->setWordWrap(false);
    names->addWidget(tag, 0, Qt::AlignLeft);
    top->addLayout(names, 1);
    auto* edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("familyEdit"));
    edit->setIcon(MaterialIcons::icon(u"edit", AppTheme::current().colors.primary, 20));
    edit->setToolTip(QStringLiteral("Edit Details"));
    edit->setAutoRaise(true);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("familyRemove"));
    remove->setIcon(MaterialIcons::icon(u"delete_outline", AppTheme::current().colors.error, 20));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    top->addWidget(edit);
    top->addWidget(remove);
    column->addLayout(top);
    // The lambdas hold a copy of the member: a reload replaces members_, and a reference into it
    // would dangle.
    connect(edit, &QToolButton::clicked, this, [this, m] { fireAndForget(addOrEdit(m)); });
    // this-> is needed because the local button is also called remove and hides the method.
    connect(remove, &QToolButton::clicked, this, [this, m] { fireAndForget(this->remove(m.id, m.fullName)); });

    const std::vector<FamilyVitalChip> chips = vitalChips(m);
    if (!chips.empty()) {
        auto* divider = new QFrame(card);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        auto* chipHost = new QWidget(card);
        auto* flow = new FlowLayout(chipHost, 8, 8);
        for (const FamilyVitalChip& chip : chips) flow->addWidget(vitalChip(chip, chipHost));
        column->addWidget(chipHost);
    }
    return card;
}

// Redraws the cards and the visible page from members_ and list_. load() calls it both before and
// after the wait, so the page follows the start of a load as well as its result.
void FamilyMembersPage::showList() {
    if (!stack_) return;
    LayoutItems::discardWidgets(cards_);
    QList<QWidget*> chain;
    for (const FamilyMemberModel& m : members_) {
        QWidget* card = memberCard(m);
        cards_->addWidget(card);
        // Tab goes through the edit and remove buttons card by card and ends at the add button:
        // two members make a chain of five.
        chain << card->findChild<QToolButton*>(QStringLiteral("familyEdit")) << card->findChild<QToolButton*>(QStringLiteral("familyRemove"));
    }
    const ListLoadState::View view = list_.view(!members_.empty());
    // The empty state is a part of the rows' page, under the banner.
    if (view == ListLoadState::View::Rows || view == ListLoadState::View::Empty) empty_->setVisible(members_.empty());
    ListPages{loading_, rows_, rows_, failure_, failureText_}.show(stack_, view, list_.error());
    chain << add_;
    FormKeys::tabOrder(chain);
}

QCoro::Task<void> FamilyMembersPage::load() {
    QPointer<FamilyMembersPage> self(this);
    // Loads can overlap, for instance when the add dialog is accepted while an earlier request is
    // still running. The ticket marks this one, and a reply whose ticket is no longer the latest
    // is dropped, so an old list cannot overwrite a newer one.
    const quint64 ticket = list_.begin();
    showList();
    auto outcome = co_await attempt(repository_.familyMembers());
    if (!self || !list_.isLatest(ticket)) co_return;
    // One entry that is not an object rejects the whole reply rather than leaving a member out. An
    // empty array passes, since all_of is true for no elements, and leaves members_ empty. ok()
    // stands first so that value is not read after a failure.
    const bool readable = outcome.ok() && outcome.value->is_array() &&
                          std::all_of(outcome.value->begin(), outcome.value->end(), [](const Json& e) { return e.is_object(); });
    if (readable) {
        std::vector<FamilyMemberModel> members;
        for (const Json& entry : *outcome.value) members.push_back(FamilyMemberModel::fromJson(entry));
        members_ = std::move(members);
        list_.succeeded(ticket);
    } else {
        // A list that could not be read is never shown as "No family members added yet", which
        // would invite adding everyone twice.
        const QString reason = outcome.error ? errorText(outcome.error) : QString::fromLatin1(FormatError::kUnreadableReplyText);
        // Whether the rows already on show survive a failure is list_'s decision; members_ is
        // cleared just when it answers DropRows.
        if (list_.failed(ticket, reason) == ListLoadState::Failure::DropRows) members_.clear();
    }
    showList();
}

// nullopt opens the dialog for a new member, a value for editing that one. member is taken by
// value because the coroutine outlives the click that started it, and the card holding the
// original may be rebuilt meanwhile.
QCoro::Task<void> FamilyMembersPage::addOrEdit(std::optional<FamilyMemberModel> member) {
    QPointer<FamilyMembersPage> self(this);
    QPointer<AddEditFamilyMemberDialog> dialog = new AddEditFamilyMemberDialog(services_, std::move(member), {}, {}, window());
    const int result = co_await openDialog(dialog);
    // The dialog belongs to the window rather than to this page, so either can go during the wait;
    // the QPointer turns null if the dialog went first.
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    co_await self->load();
}

QCoro::Task<void> FamilyMembersPage::remove(QString id, QString fullName) {
    QPointer<FamilyMembersPage> self(this);
    QDialog* created = nullptr;
    auto answer = showAlert(this, QStringLiteral("Remove Family Member?"),
                            QStringLiteral("Are you sure you want to remove ") + fullName +
                                QStringLiteral(" from your family account?"),
                            // Return keeps the member: the destructive answer is never the default.
                            {{QStringLiteral("Cancel"), true}, {QStringLiteral("Remove"), false}}, true, &created);
    // created is read before the task is awaited, so the styling depends on showAlert() having
    // made the dialog by then; the null check skips it otherwise.
    if (created) {
        created->setObjectName(QStringLiteral("familyRemoveDialog"));
        for (QPushButton* b : created->findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String("Remove"))
                b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(AppTheme::current().colors.error.name()));
        }
    }
    // The answer is the button's position in the list above: 0 is Cancel, 1 is Remove. Any value
    // other than 1 keeps the member.
    const int chosen = co_await std::move(answer);
    if (!self || chosen != 1) co_return;
    auto outcome = co_await attempt(repository_.removeFamilyMember(id));
    if (!self) co_return;
    if (outcome.error) {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    // members_ still holds the removed person here; the card goes when load() has replaced or
    // cleared the vector.
    list_.invalidate();
    co_await self->load();
}
