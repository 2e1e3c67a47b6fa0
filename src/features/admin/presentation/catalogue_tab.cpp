/*
 * Runs the admin screen where homeopathy products are listed, searched, added, edited and deleted.
 * CatalogueTab keeps the loaded products with a parallel list of search texts; every change of
 * rows goes through applyFilter, which hands matching indexes to the card list and then restores
 * the selection or redraws the detail pane. Network work runs in coroutines, so after each wait a
 * guarded pointer is checked before members are touched again. ProductEditorDialog sends nothing
 * itself: it gathers a request body and new photos, which the tab reads once the dialog is
 * accepted, saving the product first and the photos second.
 */
#include "features/admin/presentation/catalogue_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/store_records.h"
#include "features/admin/presentation/admin_widgets.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace S = StoreRecords;

namespace {

const QColor kTeal(0x00, 0x69, 0x5C);

QString t(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }

// Placeholder picture handed to the image view. The icon is inset by a fifth of the box on each
// side, so a 96 pixel square leaves margins of 19.2 and an icon 57.6 wide.
void paintMedication(QPainter& p, const QRect& r) {
    p.fillRect(r, QColor(0xE0, 0xF2, 0xF1));
    MaterialIcons::paint(p, QRectF(r).adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2), u"medication", kTeal);
}

}  // namespace

// Builds the form from the S::editorFields() table instead of naming the inputs one by one, so
// labels, order and input kinds follow that table. A null product means a new medicine. The
// pointer is read during construction and not stored, so the caller need not keep the product
// alive for the dialog's lifetime.
ProductEditorDialog::ProductEditorDialog(ServiceRegistry& services, const Json* product, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("productEditor"));
    const QString title = product ? QStringLiteral("Edit homeopathy medicine") : QStringLiteral("Add homeopathy medicine");
    setWindowTitle(title);
    setMinimumWidth(560);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading(title, this, "titleMedium"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without focus on the scroll area, Tab goes from input to input and does not stop on the
    // container.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    QWidget* first = nullptr;
    // Collects the focusable widgets in visual order; FormKeys::tabOrder receives the list after
    // the buttons have been added.
    QList<QWidget*> order;
    for (const S::EditorField& f : S::editorFields()) {
        auto* caption = new QLabel(QString::fromUtf8(f.label), content);
        AppTheme::setStyleProperty(caption, "textStyle", QStringLiteral("labelLarge"));
        column->addWidget(caption);
        const QString start = S::editorStart(f, product);
        QWidget* field = nullptr;
        if (f.kind == S::EditorField::MultiLine) {
            auto* edit = new QPlainTextEdit(content);
            edit->setPlainText(start);
            // A plain text edit would otherwise insert a tab character, trapping keyboard users
            // inside the box.
            edit->setTabChangesFocus(true);
            // Sizes the box from its font: with a line spacing of 16 and f.lines of 4 the height
            // is 16 * 4 + 18 = 82 pixels.
            edit->setFixedHeight(edit->fontMetrics().lineSpacing() * f.lines + 18);
            field = edit;
            column->addWidget(edit);
            column->addWidget(plain(QStringLiteral("Use a blank line between paragraphs."), content, {}, "bodySmall"));
        } else {
            auto* edit = new QLineEdit(start, content);
            // This is a hint for input methods, not a validator: letters can still be typed or
            // pasted, so the text has to be checked when saving.
            if (f.kind != S::EditorField::Text) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            field = edit;
            column->addWidget(edit);
        }
        field->setObjectName(QStringLiteral("product_") + QString::fromLatin1(f.key));
        field->setAccessibleName(QString::fromUtf8(f.label));
        caption->setBuddy(field);
        // The field key is the link between widget and data: trySave collects texts under it and
        // finds the widget to reveal after an error.
        fields_.insert(QString::fromLatin1(f.key), field);
        order << field;
        if (!first) first = field;
    }
    featured_ = button(QStringLiteral("Featured"), "chip", QStringLiteral("star"), content, QStringLiteral("productFeatured"));
    featured_->setCheckable(true);
    featured_->setChecked(product && json::isTrue(*product, "is_featured"));
    active_ = button(QStringLiteral("Active"), "chip", QStringLiteral("check_circle"), content, QStringLiteral("productActive"));
    active_->setCheckable(true);
    // Unchecked just for an explicit boolean false. A new product, or one whose is_active is
    // missing or not a boolean, starts as active, whereas Featured starts unchecked unless the
    // flag is true.
    active_->setChecked(!(product && json::at(*product, "is_active").is_boolean() && !json::at(*product, "is_active").get<bool>()));
    column->addWidget(flowRow(content, {featured_, active_}));
    photoButton_ = button(QStringLiteral("Add product photos (multiple)"), "outlined", QStringLiteral("photo_library"), content,
                          QStringLiteral("productPhotos"));
    column->addWidget(photoButton_, 0, Qt::AlignLeft);
    order << featured_ << active_ << photoButton_;

    // Photos already stored are shown for reference and have no remove button; they stay apart
    // from photos_, which holds newly picked files.
    const QStringList current = product ? json::textList(json::at(*product, "images")) : QStringList();
    if (!current.isEmpty()) {
        column->addWidget(heading(QStringLiteral("Current product photos"), content, "titleSmall"));
        auto* strip = new QScrollArea(content);
        strip->setFixedHeight(110);
        strip->setFocusPolicy(Qt::NoFocus);
        auto* row = new QWidget(strip);
        auto* rowLayout = new QHBoxLayout(row);
        for (const QString& link : current) {
            auto* view = new RemoteImageView(services_.get<RemoteImageLoader>(), [](QPainter& p, const QRect& r) {
                p.fillRect(r, QColor(0xEE, 0xEE, 0xEE));
                // An inset of 25 on each side of the 90 pixel view leaves a 40 pixel icon.
                MaterialIcons::paint(p, QRectF(r).adjusted(25, 25, -25, -25), u"broken_image", QColor(0x90, 0x90, 0x90));
            }, row);
            view->setFixedSize(90, 90);
            view->setCornerRadius(8);
            view->setSource(link);
            rowLayout->addWidget(view);
        }
        rowLayout->addStretch(1);
        strip->setWidget(row);
        column->addWidget(strip);
    }
    newPhotos_ = new QWidget(content);
    auto* newColumn = new QVBoxLayout(newPhotos_);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->addWidget(heading(QStringLiteral("New photos to upload"), newPhotos_, "titleSmall"));
    auto* newRow = new QWidget(newPhotos_);
    newPhotosRow_ = new QHBoxLayout(newRow);
    newPhotosRow_->setContentsMargins(0, 0, 0, 0);
    newColumn->addWidget(newRow);
    // Hidden until showPhotos finds at least one picked photo.
    newPhotos_->setVisible(false);
    column->addWidget(newPhotos_);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    problem_ = plain(QString(), this, QStringLiteral("productProblem"), "bodySmall");
    problem_->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    problem_->setVisible(false);
    outer->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("productCancel"));
    QPushButton* save = buttons->addButton(QStringLiteral("Save medicine"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("productSave"));
    save->setDefault(true);
    AppTheme::setStyleProperty(save, "variant", QStringLiteral("filled"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Save goes through trySave instead of the button box's accepted signal, so a refused form
    // leaves the dialog open with its input intact.
    connect(save, &QPushButton::clicked, this, [this] { trySave(); });
    connect(photoButton_, &QPushButton::clicked, this, [this] { fireAndForget(pickPhotos()); });
    outer->addWidget(buttons);
    order << save << cancel;
    FormKeys::tabOrder(order);
    if (first) first->setFocus();
    resize(640, 720);
}

// Reads the inputs by key and lets S::editorBody turn them into the request body. The dialog is
// accepted just when a body comes back; otherwise the problem text is shown and the user can
// correct the form.
void ProductEditorDialog::trySave() {
    QHash<QString, QString> texts;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        // fields_ stores plain QWidget pointers, so the cast decides which text getter applies.
        if (auto* line = qobject_cast<QLineEdit*>(it.value())) texts.insert(it.key(), line->text());
        else if (auto* box = qobject_cast<QPlainTextEdit*>(it.value())) texts.insert(it.key(), box->toPlainText());
    }
    QString problem;
    const std::optional<Json> body = S::editorBody(texts, featured_->isChecked(), active_->isChecked(), &problem);
    if (!body) {
        problem_->setText(problem);
        problem_->setVisible(true);
        for (const S::EditorField& f : S::editorFields()) {
            // The message is matched to its input by its opening words, so problem texts must
            // begin with the field's label and a space. For a field labelled "Price", "Price must
            // be a number" would match. With no match the message still shows, but no input is
            // revealed.
            if (problem.startsWith(QString::fromUtf8(f.label) + QLatin1Char(' '))) {
                FormKeys::revealError(problem_, fields_.value(QString::fromLatin1(f.key)));
                break;
            }
        }
        return;
    }
    // Must be stored before accept(), because the caller reads body() after the dialog finishes.
    body_ = *body;
    accept();
}

// Applies the size limit file by file: an oversized one is reported and skipped while the others
// are still added. A file of exactly kPhotoMaxBytes is accepted. New picks are appended to earlier
// ones, without a check for duplicates.
void ProductEditorDialog::addPhotos(const QList<PickedFile>& files) {
    for (const PickedFile& file : files) {
        if (file.bytes.size() > S::kPhotoMaxBytes) {
            snack(this, file.name + QStringLiteral(" is larger than 5 MB."), true);
            continue;
        }
        photos_.append({file.bytes, file.name, S::photoType(file.name)});
    }
    showPhotos();
}

QCoro::Task<void> ProductEditorDialog::pickPhotos() {
    // The dialog can be destroyed while the file picker is open, so self is tested before
    // addPhotos touches any member.
    QPointer<ProductEditorDialog> self(this);
    const QList<PickedFile> files = co_await services_.get<FileDialogs>().pickFiles(
        this, QStringLiteral("Add product photos"),
        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, true);
    if (!self || files.isEmpty()) co_return;
    addPhotos(files);
}

// Rebuilds the whole strip from photos_ after each addition or removal, which keeps tile positions
// and list indexes in step.
void ProductEditorDialog::showPhotos() {
    LayoutItems::discardWidgets(newPhotosRow_);
    for (int i = 0; i < photos_.size(); ++i) {
        auto* tile = new QLabel(newPhotos_);
        tile->setObjectName(QStringLiteral("newPhoto%1").arg(i));
        tile->setFixedSize(100, 90);
        tile->setAlignment(Qt::AlignCenter);
        const std::optional<QImage> image = RemoteImageLoader::decode(photos_[i].bytes, QSize(100, 90));
        // A photo that cannot be decoded gets a generic icon but stays in photos_, so it is still
        // handed over for upload.
        if (image) tile->setPixmap(QPixmap::fromImage(*image));
        else MaterialIcons::setOn(tile, u"image", QColor(0x90, 0x90, 0x90), 36);
        auto* close = new QToolButton(tile);
        close->setObjectName(QStringLiteral("removePhoto%1").arg(i));
        close->setToolTip(QStringLiteral("Remove ") + photos_[i].name);
        close->setIcon(MaterialIcons::icon(u"close", QColor(0xC6, 0x28, 0x28), 14));
        // Puts the button near the top right corner, 24 pixels in from the right edge of the 100
        // pixel tile.
        close->move(76, 2);
        // Capturing the index by value works because showPhotos builds new tiles after every
        // change. Removing photo 0 of three makes the old photo 1 the new photo 0, with a new
        // button that captures 0.
        connect(close, &QToolButton::clicked, this, [this, i] {
            photos_.removeAt(i);
            showPhotos();
        });
        newPhotosRow_->addWidget(tile);
    }
    newPhotosRow_->addStretch(1);
    newPhotos_->setVisible(!photos_.isEmpty());
    photoButton_->setText(photos_.isEmpty() ? QStringLiteral("Add product photos (multiple)")
                                            : QStringLiteral("%1 new photo(s) selected").arg(photos_.size()));
}

// Connects the card list, search box and editor. The list is given the address of selectedId_, so
// that string is shared state between list and tab, and the first applyFilter draws the page
// before the initial load starts.
CatalogueTab::CatalogueTab(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    body_ = reviewBody(this, QStringLiteral("catalogueTab"), QStringLiteral("products"), QString::fromLatin1(kEmptyText));
    auto* top = new QHBoxLayout();
    search_ = searchField(this, QStringLiteral("catalogueSearch"), QStringLiteral("Search name, brand, SKU or category"));
    top->addWidget(search_, 1);
    add_ = button(QStringLiteral("Add medicine"), "filled", QStringLiteral("add"), this, QStringLiteral("addMedicine"));
    top->addWidget(add_);
    body_->top()->addLayout(top);
    model_ = cardList(body_, this,
                      {.describe =
                           [](const Json& p) {
                               return CardText{t(p, "name"), S::productSubtitle(p) + QStringLiteral("  ·  ") + S::productFigures(p),
                                               QStringLiteral("medication"), kTeal,
                                               json::isTrue(p, "is_featured") ? QStringLiteral("FEATURED") : QString(),
                                               QColor(0xB4, 0x53, 0x09)};
                           },
                       .selectedId = &selectedId_,
                       .chosen = [this] { showDetail(); },
                       .retry = [this] { fireAndForget(load()); }});
    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(edit(std::nullopt)); });
    setFocusProxy(search_);
    applyFilter();
    fireAndForget(load());
}

// Fetches the products. Each call takes a ticket, and a reply whose ticket is no longer the latest
// is dropped, so a slow older request cannot overwrite newer rows.
QCoro::Task<void> CatalogueTab::load() {
    QPointer<CatalogueTab> self(this);
    const quint64 ticket = state_.begin();
    // With no rows to keep on screen, redraws at once so the page reflects the load that has just
    // begun.
    if (items_.empty()) applyFilter();
    const Outcome<std::vector<Json>> reply = co_await attempt(repository_.products());
    if (!self || !state_.isLatest(ticket)) co_return;
    if (reply.ok()) {
        state_.succeeded(ticket);
        showProducts(std::move(*reply.value));
        co_return;
    } else {
        // ListLoadState decides what a failure does to the rows: either they are dropped and the
        // page shows the failed state, or they stay visible and the error appears as a brief
        // message.
        if (state_.failed(ticket, errorText(reply.error)) == ListLoadState::Failure::DropRows) {
            items_.clear();
            haystacks_.clear();
        }
        else snack(this, errorText(reply.error), true);
    }
    applyFilter();
}

// Replaces the products and recomputes one search text per product, so that haystacks_[i] belongs
// to items_[i]. Both must be complete before applyFilter, which indexes them together.
void CatalogueTab::showProducts(std::vector<Json> products) {
    items_ = std::move(products);
    haystacks_.clear();
    haystacks_.reserve(items_.size());
    for (const Json& p : items_) haystacks_.push_back(S::productHaystack(p));
    applyFilter();
}

// Recomputes the visible rows from the search text and the current items. It also serves as the
// general redraw after a load starts, succeeds or fails.
void CatalogueTab::applyFilter() {
    // Copied first because selectedId_ is cleared below, before reselect looks for the same
    // product among the new rows.
    const QString keep = selectedId_;
    // The query is lowercased before a case-sensitive contains, so matching relies on
    // productHaystack giving lowercase text. Spaces at the ends are ignored, and a blank query
    // matches every product.
    const QString query = search_->text().trimmed().toLower();
    std::vector<int> rows;
    rows.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (query.isEmpty() || haystacks_[i].contains(query)) rows.push_back(static_cast<int>(i));
    // The rows are indexes into items_, not copies of products: if items 0 and 3 of five match,
    // the model gets {0, 3}. Any change to items_ therefore has to be followed by a new setRows.
    model_->setRows(&items_, std::move(rows));
    body_->showFiltered(state_, !items_.empty(), model_->rowCount());
    selectedId_.clear();
    // If the kept id is not selected again, for instance because the search now hides it, the
    // detail pane is refreshed directly.
    if (!body_->reselect(keep, [this](int r) { return t(model_->json(r), "id"); })) showDetail();
}

// Builds a new detail page for the chosen product. The button states are computed here, so a
// change to busy_ or saving_ becomes visible when this runs again.
void CatalogueTab::showDetail() {
    const std::optional<int> chosen = body_->chosenRow(!selectedId_.isEmpty());
    if (!chosen) return;
    const Json product = model_->json(*chosen);
    // The id and product are captured by value in the button handlers, so a click acts on the
    // product this page shows even if the selection or items_ has changed since.
    const QString id = selectedId_;
    QVBoxLayout* c = nullptr;
    QWidget* page = detailPage(QStringLiteral("productDetail"), &c);
    auto* head = new QHBoxLayout();
    auto* picture = new RemoteImageView(services_.get<RemoteImageLoader>(), paintMedication, page);
    picture->setObjectName(QStringLiteral("productPicture"));
    picture->setFixedSize(96, 96);
    picture->setCornerRadius(10);
    if (json::has(product, "image_url")) picture->setSource(t(product, "image_url"));
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->addWidget(heading(t(product, "name"), page));
    texts->addWidget(plain(S::productSubtitle(product), page, QStringLiteral("productSubtitle"), "bodySmall"));
    texts->addWidget(plain(S::productFigures(product), page, QStringLiteral("productFigures"), "bodySmall"));
    head->addLayout(texts, 1);
    c->addLayout(head);
    if (const QString d = t(product, "short_description"); !d.isEmpty()) c->addWidget(plain(d, page));
    QPushButton* editButton = button(QStringLiteral("Edit"), "outlined", QStringLiteral("edit"), page, QStringLiteral("editMedicine"));
    QPushButton* deleteButton = button(QStringLiteral("Delete"), "outlined", QStringLiteral("delete"), page, QStringLiteral("deleteMedicine"),
                                       QColor(0xC6, 0x28, 0x28));
    deleteButton->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; }"));
    // Deletion is blocked per product through busy_, while editing is blocked for the whole tab
    // during a save.
    deleteButton->setEnabled(!busy_.contains(id));
    editButton->setEnabled(!saving_);
    c->addWidget(flowRow(page, {editButton, deleteButton}));
    connect(editButton, &QPushButton::clicked, this, [this, product] { fireAndForget(edit(product)); });
    connect(deleteButton, &QPushButton::clicked, this, [this, id] { fireAndForget(remove(id)); });
    body_->setDetail(page);
}

// Deletes one product. The id is taken by value because the coroutine outlives the click that
// started it. markBusy returning false ends the call before a request is sent, and a successful
// delete reloads the list.
QCoro::Task<void> CatalogueTab::remove(QString id) {
    const auto redraw = [this] { showDetail(); };
    if (!markBusy(busy_, id, redraw)) co_return;
    co_await finishBusyWrite(this, busy_, id, repository_.remove(id), {.redraw = redraw, .afterSuccess = [this] { return load(); }});
}

// Runs the editor, then saves, uploads photos and reloads, in that order. Without a product it
// creates a new one. The product is a by-value parameter, so it stays in the coroutine across the
// waits and its id can still be read after the dialog closes.
QCoro::Task<void> CatalogueTab::edit(std::optional<Json> product) {
    if (saving_) co_return;
    QPointer<CatalogueTab> self(this);
    // The dialog is a child of this tab and can be destroyed with it, hence the second guarded
    // pointer.
    QPointer<ProductEditorDialog> dialog = new ProductEditorDialog(services_, product ? &*product : nullptr, this);
    const int result = co_await openDialog(dialog);
    if (!self || !dialog) co_return;
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    // The body and photos are copied out because deleteLater has already been requested, and the
    // dialog is gone once the event loop runs during the next wait.
    const Json body = dialog->body();
    const QList<ProductPhoto> photos = dialog->photos();
    saving_ = true;
    add_->setEnabled(false);
    // Redraws the detail page so that its Edit button shows as disabled during the save.
    showDetail();
    // Undoes the saving state on every path that ends while the tab is alive. It touches members,
    // so self must be checked before calling it after a wait.
    const auto finish = [&] {
        saving_ = false;
        add_->setEnabled(true);
        showDetail();
    };
    // Stays empty for a new product, whose id is known only from the reply to the save.
    const QString knownId = product ? t(*product, "id") : QString();
    const Outcome<QString> saved = co_await attempt(repository_.save(knownId, body));
    if (!self) co_return;
    if (saved.error) {
        finish();
        snack(this, errorText(saved.error), true);
        co_return;
    }
    if (!photos.isEmpty()) {
        // Photos are attached by product id, so without one in the reply the upload is skipped.
        // The product itself was saved, so the list is reloaded and the message says what is
        // missing.
        if (saved.value->isEmpty()) {
            finish();
            snack(this, QStringLiteral("The medicine was saved, but its photos were not uploaded: the reply named no product id."), true);
            co_await load();
            co_return;
        }
        const Outcome<std::monostate> uploaded = co_await attempt(repository_.uploadPhotos(*saved.value, photos));
        if (!self) co_return;
        if (uploaded.error) {
            finish();
            snack(this, errorText(uploaded.error), true);
            co_return;
        }
    }
    // The saving state lasts until the reload ends, so Add and Edit stay disabled while the old
    // rows are being replaced.
    co_await load();
    if (!self) co_return;
    finish();
    snack(this, QStringLiteral("Medicine saved."));
}
