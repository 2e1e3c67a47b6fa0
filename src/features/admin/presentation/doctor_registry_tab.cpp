/*
 * Loads the doctor accounts when the tab is built and again on Retry, then searches them in memory
 * without asking the server. load() replaces accounts_ and records the outcome in state_;
 * applyFilter() turns both into list rows or a failure or empty page, and finishes with
 * showDetail(). The model points into accounts_, so a change to that vector has to be followed by
 * applyFilter() before control returns to the event loop.
 */
#include "features/admin/presentation/doctor_registry_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/store_records.h"
#include "features/admin/presentation/admin_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace S = StoreRecords;

namespace {
// The badge style sheet in showDetail() repeats this colour as #00695C; change both together.
const QColor kTeal(0x00, 0x69, 0x5C);
}  // namespace

DoctorRegistryTab::DoctorRegistryTab(ServiceRegistry& services, QWidget* parent) : QWidget(parent), repository_(services) {
    body_ = reviewBody(this, QStringLiteral("doctorRegistryTab"), QStringLiteral("registry"), QString::fromLatin1(kEmptyText));
    search_ = searchField(this, QStringLiteral("registrySearch"), QStringLiteral("Search verified clinical doctors..."));
    body_->top()->addWidget(search_);
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& a) {
                               return CardText{S::registryTitle(a), S::registryProfession(a), QStringLiteral("medical_services"),
                                               kTeal, S::registryFee(a), kTeal};
                           },
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(load()); }});
    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    setFocusProxy(search_);
    applyFilter();
    fireAndForget(load());
}

// Overlapping loads are told apart by ticket: if Retry starts a second load while the first is
// still out, the first reply is dropped even when it arrives last.
QCoro::Task<void> DoctorRegistryTab::load() {
    QPointer<DoctorRegistryTab> self(this);
    const quint64 ticket = state_.begin();
    applyFilter();
    Outcome<std::vector<Json>> rows = co_await attempt(repository_.doctors());
    // The tab may have been closed during the wait, so self is tested before state_, which is a
    // member, is touched.
    if (!self || !state_.isLatest(ticket)) co_return;
    const std::exception_ptr failure = rows.error;
    if (rows.ok()) {
        accounts_ = std::move(*rows.value);
        state_.succeeded(ticket);
    }
    // A failed load says so (with Retry) rather than claim that no doctors are registered.
    if (failure && state_.failed(ticket, errorText(failure)) == ListLoadState::Failure::DropRows) accounts_.clear();
    applyFilter();
}

// Collects positions in accounts_, not copies. If the doctors at 1 and 4 match, rows is {1, 4} and
// the second list row shows accounts_[4].
void DoctorRegistryTab::applyFilter() {
    std::vector<int> rows;
    for (std::size_t i = 0; i < accounts_.size(); ++i)
        if (S::registryMatches(accounts_[i], search_->text())) rows.push_back(static_cast<int>(i));
    model_->setRows(&accounts_, std::move(rows));
    switch (state_.view(!accounts_.empty())) {
        case ListLoadState::View::Failure: body_->showFailure(*state_.error()); break;
        // While loading, the list is shown even if it is empty, so that the tab does not claim
        // there are no doctors before the answer is in.
        case ListLoadState::View::Loading: body_->showRows(); break;
        default:
            if (model_->rowCount() == 0) body_->showEmpty();
            else body_->showRows();
    }
    showDetail();
}

void DoctorRegistryTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow();
    if (!chosen) return;
    // The page is built from a copy of the record; the chosen number counts list rows, which
    // model_ translates to a place in accounts_.
    const Json a = model_->json(*chosen);
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("registryDetail"), &c, std::nullopt);
    auto* head = new QHBoxLayout();
    auto* initial = new QLabel(S::registryInitial(a), page);
    initial->setObjectName(QStringLiteral("registryInitial"));
    initial->setFixedSize(44, 44);
    initial->setAlignment(Qt::AlignCenter);
    // A radius of 22, half of the fixed 44 pixels, makes the badge a circle.
    initial->setStyleSheet(QStringLiteral("QLabel { background: #00695C; color: white; border-radius: 22px; font-weight: 700; font-size: 18px; }"));
    head->addWidget(initial);
    QLabel* title = heading(json::has(a, "full_name") ? json::text(json::at(a, "full_name")) : QStringLiteral("Doctor"), page, "titleMedium");
    title->setObjectName(QStringLiteral("registryName"));
    head->addWidget(title, 1);
    head->addWidget(tag(S::registryFee(a), kTeal, page, QStringLiteral("registryFee")), 0, Qt::AlignTop);
    c->addLayout(head);
    c->addWidget(plain(S::registryProfession(a), page, QStringLiteral("registryProfession"), "bodySmall"));
    c->addWidget(plain(S::registryContact(a), page, QStringLiteral("registryContact"), "bodySmall"));
    c->addWidget(plain(S::registryBank(a), page, QStringLiteral("registryBank"), "bodySmall", true));
    body_->setDetail(page);
}
