#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class ProductPictures;

// The parts of a medicine card that act; a click elsewhere on the card opens the medicine.
enum class CardHit { None, Open, Heart, Add, Minus, Plus };

// Which card the grid paints: the catalogue's (badge, brand, pack, stepper) or the wishlist's.
enum class CardKind { Catalogue, Wishlist };

// The products a grid shows: a pointer to the list the store state holds, so a redraw after a
// cart change costs no copy; the page resets it when the list itself is replaced.
class MedicineGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProductRole = Qt::UserRole + 1 };
    using Quantity = std::function<int(const QString& id)>;
    using Flag = std::function<bool(const QString& id)>;

    MedicineGridModel(Quantity quantity, Flag inWishlist, QObject* parent = nullptr);
    void setProducts(const std::vector<Json>* products);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const Json& productAt(int row) const;
    int quantityOf(const Json& product) const;
    bool inWishlist(const Json& product) const;
    // The cards' quantities or hearts changed: repaint them.
    void refresh();

private:
    const std::vector<Json>* products_ = nullptr;
    Quantity quantity_;
    Flag inWishlist_;
};

// Where the parts of one card lie, from its cell.
struct MedicineCardGeometry {
    QRect card;
    QRect picture;
    QRect badge;
    QRect heart;
    QRect name;
    QRect brand;
    QRect pack;
    QRect price;
    QRect add;     // "Add to Cart" / "Add to cart" / "Out of stock"
    QRect minus;
    QRect plus;
    QRect count;   // "2 in cart"
};

class MedicineCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MedicineCardDelegate(CardKind kind, ProductPictures& pictures, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setCellSize(QSize size) { cell_ = size; }

    static MedicineCardGeometry geometry(CardKind kind, const QRect& cell, int qty);
    static CardHit hitTest(CardKind kind, const QRect& cell, const QPoint& point, const Json& product, int qty);

private:
    CardKind kind_;
    ProductPictures& pictures_;
    QSize cell_{220, 330};
};

// A grid of medicine cards as tall as its rows: the page around it scrolls. Columns and card
// proportions follow its width. Clicks are hit-tested against the painted parts; on the keyboard
// Return opens the current card, + and - change its quantity and Ctrl+D saves or removes it.
class MedicineGridView : public QListView {
    Q_OBJECT
public:
    MedicineGridView(CardKind kind, ProductPictures& pictures, QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    MedicineGridModel* gridModel() const { return model_; }
    int columns() const { return columns_; }
    QSize cellSize() const { return cellSize_; }
    // Lays the grid out for a width (also called on every resize).
    void relayout(int width);
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The centre of a card's part, in viewport coordinates (tests click there).
    QPoint pointOf(int row, CardHit part) const;

Q_SIGNALS:
    void cardAction(int row, CardHit action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void fit();
    CardHit hitAt(const QPoint& pos, int* row) const;

    CardKind kind_;
    MedicineGridModel* model_ = nullptr;
    MedicineCardDelegate* delegate_ = nullptr;
    int columns_ = 2;
    QSize cellSize_{220, 330};
    int pressedRow_ = -1;
    CardHit pressedHit_ = CardHit::None;
};
