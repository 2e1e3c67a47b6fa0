/*
 * Shows products as a grid of painted cards, with a list model, a delegate that draws and a view
 * that handles size and input. No card contains widgets: MedicineCardDelegate::geometry() works
 * out where each part lies, and painting, mouse hits and tooltips all use it, so they agree. The
 * model borrows the product list and asks callbacks for the cart quantity and wishlist state. The
 * view grows to the height of its rows and leaves scrolling to a scroll area around it. Mouse and
 * keyboard input end in the cardAction signal with a row and a part, and the cart and wishlist are
 * not changed here.
 */
#include "features/patient_portal/store/medicine_grid.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/store/product_pictures.h"
#include "features/patient_portal/store/store_records.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace sr = StoreRecords;

namespace {

// The sizes below are shared by the catalogue layout and its painting, in pixels.
constexpr int kPad = 10;
constexpr int kButtonHeight = 32;
constexpr int kQty = 29;

// The card fonts, made once per family, size and weight: a frame paints a few dozen cards.
const QFont& pixelFont(const QFont& base, int size, int weight) {
    // Function-local and unlocked, so it relies on painting in a single thread. The returned
    // reference points into the hash, where a later insertion may move entries, so callers copy
    // the font or hand it straight to the painter.
    static QHash<QString, QFont> fonts;
    // A key looks like "Sans|13|700". Other traits of the base font are not part of it, so two
    // bases that differ only in, say, italics would share an entry.
    const QString key = base.family() + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + QString::number(weight);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont font = base;
        font.setPixelSize(size);
        font.setWeight(static_cast<QFont::Weight>(weight));
        it = fonts.insert(key, font);
    }
    return *it;
}

// Keeps the proportions and centres the result: a 200 by 100 image in a 100 pixel square is drawn
// 100 by 50, with equal bands above and below.
void drawFitted(QPainter& p, const QRect& area, const QImage& image) {
    QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    p.drawImage(target, image);
}

// Draws the sale price and, if the MRP is higher, the struck MRP after it. Used by both kinds of
// card.
void drawPriceRow(QPainter& p, const QRect& area, const Json& product, const QFont& base) {
    const AppColors& c = AppTheme::current().colors;
    const QFont priceFont = pixelFont(base, 16, 800);
    const QString price = sr::rupees(sr::salePrice(product));
    p.setFont(priceFont);
    p.setPen(c.primary);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, price);
    if (sr::salePrice(product) < sr::mrp(product)) {
        // The struck price starts 6 pixels after the measured end of the sale price, so it has to
        // be measured with the font that price was drawn in.
        const int x = area.left() + QFontMetrics(priceFont).horizontalAdvance(price) + 6;
        QFont struck = pixelFont(base, 12, 400);
        struck.setStrikeOut(true);   // a copy: the cached font stays plain
        p.setFont(struck);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRect(x, area.top(), area.right() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sr::rupees(sr::mrp(product)));
    }
}

// The inset of 6 on each side leaves a 17 pixel symbol in a 29 pixel button.
void drawQtyButton(QPainter& p, const QRect& r, const char* symbol) {
    const AppColors& c = AppTheme::current().colors;
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawRoundedRect(r, 8, 8);
    MaterialIcons::paint(p, QRectF(r).adjusted(6, 6, -6, -6), QString::fromLatin1(symbol), c.primary);
}

// On a picture the heart gets a white disc with a thin outline, so it can be seen on any image; on
// the plain card it is drawn bare. The inset of 7 gives an 18 pixel symbol in the 32 pixel
// catalogue area and 22 in the 36 pixel wishlist area.
void drawHeart(QPainter& p, const QRect& r, bool filled, bool onPicture) {
    const AppColors& c = AppTheme::current().colors;
    if (onPicture) {
        p.setPen(QPen(c.outlineVariant, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(r);
    }
    MaterialIcons::paint(p, QRectF(r).adjusted(7, 7, -7, -7), filled ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                         filled ? QColor(0xd3, 0x2f, 0x2f) : c.onSurfaceVariant);
}

// Centres icon and label as one group. With an 80 pixel label, a 16 pixel icon and a gap of 6, the
// group is 102 wide and starts 51 left of the centre. A null icon drops both the icon and the gap.
void drawFilledButton(QPainter& p, const QRect& r, const QString& label, const char* icon, bool enabled, const QFont& base) {
    const AppColors& c = AppTheme::current().colors;
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? c.primary : c.disabledContainer);
    p.drawRoundedRect(r, 10, 10);
    const QColor ink = enabled ? c.onPrimary : c.disabledContent;
    const QFont font = pixelFont(base, 13, 700);
    const int textWidth = QFontMetrics(font).horizontalAdvance(label);
    const int iconSize = icon ? 16 : 0;
    const int gap = icon ? 6 : 0;
    int x = r.center().x() - (textWidth + iconSize + gap) / 2;
    if (icon) {
        MaterialIcons::paint(p, QRectF(x, r.center().y() - 8, 16, 16), QString::fromLatin1(icon), ink);
        x += iconSize + gap;
    }
    p.setFont(font);
    p.setPen(ink);
    // The 2 extra pixels keep the last letter from being cut off if it reaches a little past its
    // measured width.
    p.drawText(QRect(x, r.top(), textWidth + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace

// ---- model ----

MedicineGridModel::MedicineGridModel(Quantity quantity, Flag inWishlist, QObject* parent)
    : QAbstractListModel(parent), quantity_(std::move(quantity)), inWishlist_(std::move(inWishlist)) {}

// Keeps the pointer without copying or owning the list, so the vector must live as long as the
// model shows it. The reset makes views drop their old indexes, and MedicineGridView refits its
// height on it; after rows are added or removed this has to be called again.
void MedicineGridModel::setProducts(const std::vector<Json>* products) {
    beginResetModel();
    products_ = products;
    endResetModel();
}

// A valid parent has no children, because the list is flat. A null list counts as empty.
int MedicineGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !products_ ? 0 : int(products_->size());
}

// Does no range check: the row must be below rowCount(), which also rules out a null list. The
// reference is good as long as the vector is not changed.
const Json& MedicineGridModel::productAt(int row) const { return (*products_)[std::size_t(row)]; }

// Asked afresh on each call and not stored, so a repaint shows the current cart. Without a
// callback the quantity is 0.
int MedicineGridModel::quantityOf(const Json& product) const { return quantity_ ? quantity_(sr::idOf(product)) : 0; }

// Without a callback nothing counts as wishlisted, and an empty function is never called.
bool MedicineGridModel::inWishlist(const Json& product) const {
    return inWishlist_ && inWishlist_(sr::idOf(product));
}

// Serves the plain name, a spoken summary and the product id. The delegate does not paint from
// these roles; it reads the record through productAt().
QVariant MedicineGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& product = productAt(index.row());
    if (role == Qt::DisplayRole) return json::str(product, "name");
    // The card is only painted, so this sentence is what a screen reader has to go by: name,
    // price, then for example "2 in cart" and "out of stock" where they apply.
    if (role == Qt::AccessibleTextRole) {
        QString text = json::str(product, "name", QStringLiteral("Medicine")) + QStringLiteral(", ") +
                       sr::rupees(sr::salePrice(product));
        const int qty = quantityOf(product);
        if (qty > 0) text += QStringLiteral(", ") + QString::number(qty) + QStringLiteral(" in cart");
        if (!sr::inStock(product)) text += QStringLiteral(", out of stock");
        return text;
    }
    if (role == ProductRole) return sr::idOf(product);
    return {};
}

// To be called when quantities or wishlist flags have changed, since the model cannot notice that
// by itself. It repaints the rows without a reset, so the selection stays. The check avoids
// building an index for row -1 on an empty list.
void MedicineGridModel::refresh() {
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// ---- delegate ----

MedicineCardDelegate::MedicineCardDelegate(CardKind kind, ProductPictures& pictures, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind), pictures_(pictures) {}

// The size comes from the view's relayout(), so the answer is the same for each row, as the view's
// uniform item sizes require.
QSize MedicineCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

// The single source of part positions, in the coordinates of the given cell. Parts a card does not
// have stay null rectangles, which contain no point: for instance the minus and plus areas at
// quantity 0.
MedicineCardGeometry MedicineCardDelegate::geometry(CardKind kind, const QRect& cell, int qty) {
    MedicineCardGeometry g;
    // The gap is shared by the two neighbours of a cell, and lies below each row.
    g.card = cell.adjusted(sr::kGridGap / 2, 0, -sr::kGridGap / 2, -sr::kGridGap);
    const QRect inner = g.card.adjusted(kPad, kPad, -kPad, -kPad);
    if (kind == CardKind::Catalogue) {
        // The picture is 1.25 times as wide as it is high: an inner width of 200 gives a height of
        // 160.
        const int pictureHeight = int(std::lround(inner.width() / 1.25));
        g.picture = QRect(inner.left(), inner.top(), inner.width(), pictureHeight);
        g.badge = QRect(g.picture.left() + 6, g.picture.top() + 6, 64, 22);
        g.heart = QRect(g.picture.right() - 6 - 32, g.picture.top() + 6, 32, 32);
        // QRect::bottom() is the last row inside the rectangle, so adding 7 leaves a gap of 6. The
        // same rule explains the + 1 in the lines that place parts by bottom() or right().
        g.name = QRect(inner.left(), g.picture.bottom() + 7, inner.width(), 34);
        g.brand = QRect(inner.left(), g.name.bottom() + 2, inner.width(), 16);
        g.pack = QRect(inner.left(), g.brand.bottom() + 1, inner.width(), 16);
        // Button and price are placed up from the bottom edge, while picture and texts run down
        // from the top, so the buttons of a row of cards line up.
        g.add = QRect(inner.left(), inner.bottom() - kButtonHeight + 1, inner.width(), kButtonHeight);
        if (qty > 0) {
            // Centres the 29 pixel buttons in the 32 pixel strip. With the strip covering 100 to
            // 131, its centre is 115 and the buttons start at 101.
            const int y = g.add.center().y() - kQty / 2;
            g.minus = QRect(inner.left(), y, kQty, kQty);
            g.plus = QRect(inner.right() - kQty + 1, y, kQty, kQty);
            // Fills the space between the two buttons, less a small gap at each end.
            g.count = QRect(g.minus.right() + 4, g.add.top(), g.plus.left() - g.minus.right() - 8, kButtonHeight);
        }
        g.price = QRect(inner.left(), g.add.top() - 6 - 22, inner.width(), 22);
    } else {
        // Wishlist cards are laid out from the bottom up: button row, price, name, and then the
        // picture in what is left.
        const int rowTop = inner.bottom() - 36 + 1;
        g.add = QRect(inner.left(), rowTop, inner.width() - 36 - 6, 36);
        g.heart = QRect(inner.right() - 36 + 1, rowTop, 36, 36);
        g.price = QRect(inner.left(), rowTop - 6 - 22, inner.width(), 22);
        g.name = QRect(inner.left(), g.price.top() - 4 - 36, inner.width(), 36);
        // The lower limit of 24 keeps the picture height positive when the cell is very low.
        g.picture = QRect(inner.left(), inner.top(), inner.width(), std::max(24, g.name.top() - 8 - inner.top()));
    }
    return g;
}

// Names the part under a point, using the same layout as paint(); point and cell must be in the
// same coordinates. The gaps between cards give None.
CardHit MedicineCardDelegate::hitTest(CardKind kind, const QRect& cell, const QPoint& point, const Json& product, int qty) {
    const MedicineCardGeometry g = geometry(kind, cell, qty);
    if (!g.card.contains(point)) return CardHit::None;
    // Tested before the rest, because on a catalogue card the heart lies over the picture, which
    // would otherwise count as Open.
    if (g.heart.contains(point)) return CardHit::Heart;
    if (kind == CardKind::Catalogue) {
        // Without stock the purchase strip shows just a message, so it opens the product like the
        // rest of the card.
        if (!sr::inStock(product)) return CardHit::Open;
        if (qty > 0) {
            if (g.minus.contains(point)) return CardHit::Minus;
            if (g.plus.contains(point)) return CardHit::Plus;
            // The strip between the step buttons does nothing, so a near miss on plus or minus
            // does not open the product page.
            return g.add.contains(point) ? CardHit::None : CardHit::Open;
        }
        return g.add.contains(point) ? CardHit::Add : CardHit::Open;
    }
    // On a wishlist card the mouse has two targets, the heart and the button, and the button
    // answers only with at least one unit in stock. The test matches the one paint() uses to grey
    // it out.
    if (g.add.contains(point)) return json::integer(product, "stock_qty") >= 1 ? CardHit::Add : CardHit::None;
    return CardHit::None;
}

void MedicineCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked, so the view must be given a MedicineGridModel directly and not
    // through a proxy model.
    const auto* model = static_cast<const MedicineGridModel*>(index.model());
    const Json& product = model->productAt(index.row());
    // Wishlist cards have no stepper, so their quantity is taken as 0. They also count as hearted
    // without asking, since being listed there means just that.
    const int qty = kind_ == CardKind::Catalogue ? model->quantityOf(product) : 0;
    const bool hearted = kind_ == CardKind::Wishlist || model->inWishlist(product);
    const MedicineCardGeometry g = geometry(kind_, option.rect, qty);
    const AppColors& c = AppTheme::current().colors;
    const QFont base = option.font;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The ring needs both states: the card must be selected, and the view must have the keyboard
    // focus. Otherwise each card has the thin outline.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    p->setPen(QPen(focused ? c.primary : c.outlineVariant, focused ? 2 : 1));
    p->setBrush(Qt::white);
    // Moving the edges in by half a pixel centres the 1 pixel line on whole pixels, which keeps it
    // crisp with antialiasing on.
    p->drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    // Picture, or the medication symbol while it loads and when it cannot be had.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(g.picture), 12, 12);
    p->fillPath(clip, AppTheme::withOpacity(c.primaryContainer, 0.35));
    const QString address = json::str(product, "image_url");
    // Null means there is no picture to draw now, and the symbol takes its place. When one
    // arrives, the view repaints through the connection made in its constructor.
    const QImage* image = pictures_.picture(address);
    if (image) {
        // This inner save and restore confines the clip to the image; without it the name and
        // price below the picture would be cut away.
        p->save();
        p->setClipPath(clip);
        drawFitted(*p, g.picture.adjusted(6, 6, -6, -6), *image);
        p->restore();
    } else {
        const int side = std::min(g.picture.width(), g.picture.height()) / 2;
        QRect symbol(0, 0, side, side);
        symbol.moveCenter(g.picture.center());
        MaterialIcons::paint(*p, QRectF(symbol), QStringLiteral("medication"),
                             AppTheme::withOpacity(c.primary, kind_ == CardKind::Wishlist ? 0.3 : 0.55));
    }

    if (kind_ == CardKind::Catalogue) {
        // Decides the badge, what the purchase strip shows and the count text, so the branches
        // below only draw the answer.
        const sr::CardFace face = sr::catalogueCard(product, qty);
        if (!face.badge.isEmpty()) {
            const QString& label = face.badge;
            const QFont font = pixelFont(base, 11, 800);
            QRect badge = g.badge;
            // The width follows the label, with 7 pixels on either side: a 40 pixel label gives a
            // 54 pixel badge. The width from geometry() is replaced here.
            badge.setWidth(QFontMetrics(font).horizontalAdvance(label) + 14);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xe6, 0x51, 0x00));
            p->drawRoundedRect(badge, 11, 11);
            p->setFont(font);
            p->setPen(Qt::white);
            p->drawText(badge, Qt::AlignCenter, label);
        }
        drawHeart(*p, g.heart, hearted, true);

        const QFont nameFont = pixelFont(base, 13, 700);
        p->setFont(nameFont);
        p->setPen(c.onSurface);
        const QFontMetrics nm(nameFont);
        const QString name = json::str(product, "name");
        // Two lines at most, the second cut with an ellipsis.
        {
            const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString first;
            int used = 0;
            // Adds words to the first line while they fit. If "Vitamin C" fits but "Vitamin C
            // Tablets" does not, the loop stops with used at 2 and "Tablets" goes to the second
            // line.
            for (; used < words.size(); ++used) {
                const QString tryLine = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
                // A first word that is too wide by itself is taken anyway, and elided when drawn.
                // Breaking there would leave the first line empty.
                if (nm.horizontalAdvance(tryLine) > g.name.width() && !first.isEmpty()) break;
                first = tryLine;
            }
            const QString rest = QStringList(words.mid(used)).join(QLatin1Char(' '));
            p->drawText(QRect(g.name.left(), g.name.top(), g.name.width(), g.name.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                        nm.elidedText(first, Qt::ElideRight, g.name.width()));
            if (!rest.isEmpty()) {
                p->drawText(QRect(g.name.left(), g.name.top() + g.name.height() / 2, g.name.width(), g.name.height() / 2),
                            Qt::AlignLeft | Qt::AlignVCenter, nm.elidedText(rest, Qt::ElideRight, g.name.width()));
            }
        }
        const QFont small = pixelFont(base, 12, 400);
        const QFontMetrics sm(small);
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        const QString brand = json::str(product, "brand");
        const QString pack = json::str(product, "pack_size");
        // Without a brand the pack size moves up into the brand's line, so no blank line is left
        // between name and pack.
        QRect line = g.brand;
        if (!brand.isEmpty()) {
            p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(brand, Qt::ElideRight, line.width()));
            line = g.pack;
        }
        if (!pack.isEmpty()) p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(pack, Qt::ElideRight, line.width()));

        drawPriceRow(*p, g.price, product, base);
        // The three cases fill the same strip: a message, a wide button, or the stepper, whose
        // areas geometry() supplies for a quantity above 0.
        if (face.buy == sr::CardFace::Buy::OutOfStock) {
            p->setFont(pixelFont(base, 13, 700));
            p->setPen(c.error);
            p->drawText(g.add, Qt::AlignCenter, QStringLiteral("Out of stock"));
        } else if (face.buy == sr::CardFace::Buy::AddButton) {
            drawFilledButton(*p, g.add, QStringLiteral("Add to Cart"), "add_shopping_cart", true, base);
        } else {
            drawQtyButton(*p, g.minus, "remove");
            drawQtyButton(*p, g.plus, "add");
            p->setFont(pixelFont(base, 13, 700));
            p->setPen(c.onSurface);
            p->drawText(g.count, Qt::AlignCenter, face.inCart);
        }
    } else {
        const QFont nameFont = pixelFont(base, 14, 700);
        p->setFont(nameFont);
        p->setPen(c.onSurface);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const QFontMetrics nm(nameFont);
        QString name = json::str(product, "name", QStringLiteral("Medicine"));
        // The name is shortened only if its wrapped text is higher than the box. The budget is two
        // lines less three average characters, to allow for space lost at the line break: with a
        // width of 160 and 7 pixels a character, 320 - 21 = 299.
        if (nm.boundingRect(g.name, Qt::TextWordWrap, name).height() > g.name.height())
            name = nm.elidedText(name, Qt::ElideRight, g.name.width() * 2 - nm.averageCharWidth() * 3);
        p->drawText(QRectF(g.name), name, wrap);
        drawPriceRow(*p, g.price, product, base);
        // A missing unit count or zero turns the button grey, drops its icon and changes its
        // label.
        const bool available = json::integer(product, "stock_qty") >= 1;
        drawFilledButton(*p, g.add, available ? QStringLiteral("Add to cart") : QStringLiteral("Out of stock"),
                         available ? "add_shopping_cart" : nullptr, available, base);
        // No disc here, as the heart stands in the button row on the white card.
        drawHeart(*p, g.heart, true, false);
    }
    p->restore();
}

// ---- view ----

MedicineGridView::MedicineGridView(CardKind kind, ProductPictures& pictures, QWidget* parent)
    : QListView(parent), kind_(kind) {
    // Icon mode with left-to-right flow and wrapping gives the grid; static movement keeps users
    // from dragging cards about.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    // fit() makes the view as high as its content, so it needs no scroll bars of its own.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    setSpacing(0);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    viewport()->setAutoFillBackground(false);
    delegate_ = new MedicineCardDelegate(kind, pictures, this);
    setItemDelegate(delegate_);
    // Any arriving picture repaints the visible cards, without working out which card it belongs
    // to. With the viewport as context, the connection ends when the viewport does.
    connect(&pictures, &ProductPictures::arrived, viewport(), [this] { viewport()->update(); });
}

// model_ is null for a model of another type, and the input handlers then find no hits. The height
// is fitted now and again at each reset, when the number of rows may have changed.
void MedicineGridView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    model_ = qobject_cast<MedicineGridModel*>(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, &MedicineGridView::fit);
    fit();
}

// Works out columns and cell size from the width. The count from gridColumns() must be at least 1,
// as it divides here. A width of 904 with 4 columns gives cells of 225, from which the gap is
// taken to get the card; the card's height is its width divided by the ratio.
void MedicineGridView::relayout(int width) {
    if (width <= 0) return;
    columns_ = sr::gridColumns(width);
    const double ratio = kind_ == CardKind::Catalogue ? sr::catalogueCardRatio(width) : sr::kWishlistCardRatio;
    // A few pixels to spare: the list view wraps a row that would end exactly at its edge.
    const int cellWidth = (width - 4) / columns_;
    const int cardWidth = cellWidth - sr::kGridGap;
    const int cardHeight = int(std::lround(cardWidth / ratio));
    const QSize cell(cellWidth, cardHeight + sr::kGridGap);
    // Setting the grid size lays the items out again, so it is skipped when nothing changed. The
    // delegate gets the size first, to answer that layout with the new value.
    if (cell != cellSize_) {
        cellSize_ = cell;
        delegate_->setCellSize(cell);
        setGridSize(cell);
    }
    fit();
}

// Rounds up to whole rows: 7 products in 3 columns give (7 + 2) / 3 = 3 rows, and an empty model
// gives 0. The 200 is just a suggested width.
QSize MedicineGridView::sizeHint() const {
    const int count = model() ? model()->rowCount() : 0;
    const int rows = (count + columns_ - 1) / std::max(1, columns_);
    return {200, rows * cellSize_.height()};
}

// Changing the height causes a resize, which comes back here through relayout(). The comparison
// ends that circle, since by then the height is already the wanted one.
void MedicineGridView::fit() {
    const int wanted = sizeHint().height();
    if (wanted != height()) setFixedHeight(wanted);
    updateGeometry();
}

// Uses the viewport's width, as that is the area in which the cards are laid out.
void MedicineGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    relayout(viewport()->width());
}

// The view shows all its rows and has nothing to scroll itself, so moving with the keyboard must
// scroll the nearest scroll area around it. The vertical margin is half a cell plus 8, which
// brings the whole card into sight and not just its centre.
void MedicineGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QListView::scrollTo(index, hint);
    if (!index.isValid()) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        if (!scroll || !scroll->widget()) continue;
        const QRect cell = visualRect(index);
        const QPoint centre = viewport()->mapTo(scroll->widget(), cell.center());
        scroll->ensureVisible(centre.x(), centre.y(), 0, cell.height() / 2 + 8);
        return;
    }
}

// The reverse of hitAt(): a point inside the given part of a row's card, in viewport coordinates.
// An unknown row or None gives a null point.
QPoint MedicineGridView::pointOf(int row, CardHit part) const {
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    const QRect cell = visualRect(model_->index(row));
    const MedicineCardGeometry g = MedicineCardDelegate::geometry(kind_, cell, model_->quantityOf(model_->productAt(row)));
    switch (part) {
    case CardHit::Heart: return g.heart.center();
    case CardHit::Add: return g.add.center();
    case CardHit::Minus: return g.minus.center();
    case CardHit::Plus: return g.plus.center();
    // A quarter of the height below the picture's centre, which on a catalogue card stays clear of
    // the heart and badge at the top. For a picture 160 high that is 40 below the centre.
    case CardHit::Open: return g.picture.center() + QPoint(0, g.picture.height() / 4);
    case CardHit::None: break;
    }
    return {};
}

// Writes the row only when a card lies under the point, so callers start it at -1. A result other
// than None also means that model_ is set.
CardHit MedicineGridView::hitAt(const QPoint& pos, int* row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !model_) return CardHit::None;
    *row = index.row();
    const Json& product = model_->productAt(index.row());
    return MedicineCardDelegate::hitTest(kind_, visualRect(index), pos, product, model_->quantityOf(product));
}

// Remembers where a left press began and forgets any earlier one. The base class goes first, so
// selection and focus behave as in any list.
void MedicineGridView::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    pressedRow_ = -1;
    pressedHit_ = CardHit::None;
    if (event->button() == Qt::LeftButton) pressedHit_ = hitAt(event->position().toPoint(), &pressedRow_);
}

// A click counts when press and release hit the same part of the same card. Pressing on plus and
// letting go on minus does nothing, so a press can be taken back by moving away.
void MedicineGridView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    int row = -1;
    const CardHit hit = hitAt(event->position().toPoint(), &row);
    const bool same = hit != CardHit::None && hit == pressedHit_ && row == pressedRow_;
    // Cleared before the signal goes out, so whatever the receiver does, no old press is left
    // behind.
    pressedRow_ = -1;
    pressedHit_ = CardHit::None;
    if (same) Q_EMIT cardAction(row, hit);
}

void MedicineGridView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    int row = -1;
    const CardHit hit = hitAt(event->position().toPoint(), &row);
    // The hand appears exactly where hitTest() finds something to click, so the dead strip between
    // the step buttons keeps the arrow.
    viewport()->setCursor(hit == CardHit::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

bool MedicineGridView::viewportEvent(QEvent* event) {
    // One item holds several targets, so the tip is chosen by the part under the pointer instead
    // of by the row.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const CardHit hit = hitAt(help->pos(), &row);
        QString tip;
        if (hit == CardHit::Heart) {
            tip = kind_ == CardKind::Wishlist ? QStringLiteral("Remove from Wishlist")
                  : model_->inWishlist(model_->productAt(row)) ? QStringLiteral("Remove from wishlist")
                                                                 : QStringLiteral("Add to wishlist");
        } else if (hit == CardHit::Minus) {
            tip = QStringLiteral("One less");
        } else if (hit == CardHit::Plus) {
            tip = QStringLiteral("One more");
        }
        // Hides a tip left from another part when the pointer has moved to one that has none.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        // Reports the event as dealt with, so the list view does not look for a tip of its own.
        return true;
    }
    return QListView::viewportEvent(event);
}

// Gives the keyboard the same actions as the mouse, on the current card. Keys with no action here,
// such as the arrows, go on to the list view.
void MedicineGridView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && model_) {
        const Json& product = model_->productAt(current.row());
        const int qty = model_->quantityOf(product);
        // Enter on the number pad arrives with the keypad modifier, which would fail the test for
        // no modifiers if it were left in.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        CardHit action = CardHit::None;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            action = CardHit::Open;
        } else if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            action = kind_ == CardKind::Wishlist ? CardHit::Add : qty > 0 ? CardHit::Plus : CardHit::Add;
        } else if (event->key() == Qt::Key_Minus && kind_ == CardKind::Catalogue && qty > 0) {
            action = CardHit::Minus;
        } else if (event->key() == Qt::Key_D && mods == Qt::ControlModifier) {
            action = CardHit::Heart;
        }
        // Matches the mouse, which finds no Add target on a catalogue card that is out of stock.
        // The key then falls through to the list view.
        if (action == CardHit::Add && kind_ == CardKind::Catalogue && !sr::inStock(product)) action = CardHit::None;
        if (action != CardHit::None) {
            Q_EMIT cardAction(current.row(), action);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}
