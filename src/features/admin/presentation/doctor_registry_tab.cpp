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
const QColor kTeal(0x00, 0x69, 0x5C);
}  // namespace

DoctorRegistryTab::DoctorRegistryTab(ServiceRegistry& services, QWidget* parent) : QWidget(parent), repository_(services) {
    setObjectName(QStringLiteral("doctorRegistryTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    body_ = new MasterDetail(QStringLiteral("registry"), QString::fromLatin1(kEmptyText), this);
    layout->addWidget(body_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("registrySearch"));
    search_->setPlaceholderText(QStringLiteral("Search verified clinical doctors..."));
    search_->setClearButtonEnabled(true);
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", AppTheme::current().colors.onSurfaceVariant));
    body_->top()->addWidget(search_);
    model_ = new CardListModel(
        [](const Json& a) {
            return CardText{S::registryTitle(a), S::registryProfession(a), QStringLiteral("medical_services"), kTeal, S::registryFee(a), kTeal};
        },
        this);
    body_->list()->setModel(model_);
    connect(body_->list()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showDetail(); });
    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(body_->retry(), &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    setFocusProxy(search_);
    applyFilter();
    fireAndForget(load());
}

QCoro::Task<void> DoctorRegistryTab::load() {
    QPointer<DoctorRegistryTab> self(this);
    const quint64 ticket = state_.begin();
    applyFilter();
    Outcome<std::vector<Json>> rows = co_await attempt(repository_.doctors());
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

void DoctorRegistryTab::applyFilter() {
    std::vector<int> rows;
    for (std::size_t i = 0; i < accounts_.size(); ++i)
        if (S::registryMatches(accounts_[i], search_->text())) rows.push_back(static_cast<int>(i));
    model_->setRows(&accounts_, std::move(rows));
    switch (state_.view(!accounts_.empty())) {
        case ListLoadState::View::Failure: body_->showFailure(*state_.error()); break;
        case ListLoadState::View::Loading: body_->showRows(); break;
        default:
            if (model_->rowCount() == 0) body_->showEmpty();
            else body_->showRows();
    }
    showDetail();
}

void DoctorRegistryTab::showDetail() {
    const QModelIndex index = body_->list()->currentIndex();
    if (!index.isValid()) {
        body_->setDetail(nullptr);
        return;
    }
    const Json a = model_->json(index.row());
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("registryDetail"));
    auto* outer = new QVBoxLayout(page);
    QVBoxLayout* c = nullptr;
    outer->addWidget(card(page, &c));
    outer->addStretch(1);
    auto* head = new QHBoxLayout();
    auto* initial = new QLabel(S::registryInitial(a), page);
    initial->setObjectName(QStringLiteral("registryInitial"));
    initial->setFixedSize(44, 44);
    initial->setAlignment(Qt::AlignCenter);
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
