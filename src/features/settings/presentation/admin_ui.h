#pragma once

#include "core/json/json_util.h"
#include "core/widgets/fit_list_view.h"
#include "core/widgets/material_icons.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class AppBar;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QStyleOptionViewItem;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Building blocks shared by the owner's pages (settings, clinic details, staff, follow-ups,
// reports), so they look alike and keep the same keyboard habits.
// Server records shown as rows: each row is one JSON map, read by the row's delegate.
class JsonListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    void setRows(std::vector<Json> rows);
    const std::vector<Json>& rows() const { return rows_; }
    const Json& row(int index) const;

private:
    std::vector<Json> rows_;
};

namespace AdminUi {

inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kOrange{0xEF, 0x6C, 0x00};
inline const QColor kRed{0xC6, 0x28, 0x28};
inline const QColor kTeal{0x00, 0x79, 0x6B};

// A pushed page: the app bar with its back button above a scrolling centred column.
struct Page {
    AppBar* bar = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
};
// `screen` gets a vertical layout holding the bar; the scroll area is made but added by the caller
// through addScroll when the page shows more than one body.
Page page(QWidget* screen, const QString& title, int maxWidth = 760, bool addScrollToScreen = true);
// A scroll area with a centred column of its own, for a page with several bodies or tabs.
Page scrollBody(QWidget* parent, int maxWidth = 760);
// An icon button on the page's bar; the tip is also what a screen reader says.
QToolButton* barButton(AppBar* bar, QStringView icon, const QString& tip, const QString& objectName);

// A card (the theme's card frame) with a vertical layout of the given margins.
QFrame* card(QWidget* parent, QVBoxLayout** layout, const QString& objectName = {}, int margin = 20);
// The frame of one painted card row: `gap` above and below it, outlined in the primary colour
// while the row has the focus or is chosen. Returns the card's box to draw inside.
QRectF paintCardRow(QPainter* p, const QStyleOptionViewItem& option, qreal gap = 4, qreal radius = 12);
// A tinted box of the given colour.
QFrame* tintedBox(QWidget* parent, const QColor& color, QVBoxLayout** layout, const QString& objectName = {});

QLabel* title(const QString& text, QWidget* parent, const char* textStyle = "titleMedium");
// Grey, wrapped, plain text.
QLabel* note(const QString& text, QWidget* parent, const QString& objectName = {});
// An icon and a title in the theme's primary colour.
QWidget* sectionHeading(QStringView icon, const QString& text, QWidget* parent);
// A caption over a one-line field.
QLineEdit* labelledField(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& objectName,
                         const QString& placeholder = {});
// Accepts digits only, at most maxLength of them (0: any number).
void digitsOnly(QLineEdit* edit, int maxLength = 0);
// A centred progress ring.
QWidget* loadingBody(QWidget* parent, const QString& objectName);

QPushButton* filledButton(const QString& text, QWidget* parent, const QString& objectName);
QPushButton* outlinedButton(const QString& text, QWidget* parent, const QString& objectName);

// A message bar in the success green, for four seconds.
void showSuccess(QWidget* anyWidget, const QString& text);

// Decodes picture bytes under Qt's allocation limit; a null image when they are unreadable or
// would need more memory than the limit allows.
QImage decodeImage(const QByteArray& bytes);

}  // namespace AdminUi
