/*
 * Filters a patient list and paints its rows. Records are copied into rows_, and shown_ holds the
 * positions in rows_ that pass the query. Views read through shown_, and the delegate fetches its
 * text from the model by role. A new list or a changed query rebuilds shown_ inside a model reset,
 * so views never see the two vectors out of step.
 */
#include "features/patients/presentation/patient_list_model.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QPainter>

void PatientListModel::setPatients(const std::vector<Json>& patients) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(patients.size());
    for (const Json& patient : patients) {
        Row row;
        row.id = json::str(patient, "id");
        row.name = json::str(patient, "full_name");
        row.phone = json::str(patient, "phone");
        // Lowered copies serve matching only; the originals are kept for display.
        row.lowerName = row.name.toLower();
        row.lowerPhone = row.phone.toLower();
        rows_.push_back(std::move(row));
    }
    // Must run before the reset ends, because views then ask for rows again and old positions
    // could lie past the end of a shorter rows_.
    refilter();
    endResetModel();
}

void PatientListModel::setQuery(const QString& query) {
    // An unchanged query skips the reset, which would make views drop their selection and current
    // row.
    if (query == query_) return;
    beginResetModel();
    query_ = query;
    refilter();
    endResetModel();
}

// Keeps the order of rows_. With Ann, Bob and Joan and the query "an", shown_ becomes {0, 2}, so
// view row 1 is Joan.
void PatientListModel::refilter() {
    shown_.clear();
    shown_.reserve(rows_.size());
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        // The query is compared as given, so one with capitals would match no lowered name.
        if (query_.isEmpty() || row.lowerName.contains(query_) || row.lowerPhone.contains(query_)) shown_.push_back(i);
    }
}

// Applies the same test as refilter() to a raw record, lowering its fields on every call; change
// the two together.
bool PatientListModel::matches(const Json& patient, const QString& query) {
    if (query.isEmpty()) return true;
    return json::str(patient, "full_name").toLower().contains(query) || json::str(patient, "phone").toLower().contains(query);
}

QString PatientListModel::initialOf(const QString& name) {
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

int PatientListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent reports zero rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Two steps: the view row picks a position in shown_, and that picks the record.
    const Row& row = rows_[static_cast<size_t>(shown_[static_cast<size_t>(index.row())])];
    switch (role) {
    // Qt's views use the display role for type-to-find, so it answers with the name too.
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case Qt::AccessibleTextRole:
        return row.name + QStringLiteral(", ") + row.phone;
    case IdRole:
        return row.id;
    case PhoneRole:
        return row.phone;
    case InitialRole:
        return initialOf(row.name);
    default:
        return {};
    }
}

QSize PatientRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height is fixed, so paint() has to fit its avatar and both text lines into 68 pixels.
    return {option.rect.width(), 68};
}

void PatientRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    // The painter is shared between rows; restore() at the end keeps pens, brushes and fonts from
    // leaking into the next one.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // Selection wins over hover, so a selected row keeps its tint under the mouse.
    if (option.state & QStyle::State_Selected) p->fillRect(r, AppTheme::withOpacity(c.primary, 0.10));
    else if (option.state & QStyle::State_MouseOver) p->fillRect(r, c.hoverOverlay);
    // The current row of the focused list is outlined, so the keyboard's place can be seen.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
        p->setPen(QPen(c.primary, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(r).adjusted(8, 2, -8, -2), 10, 10);
    }

    const int avatar = 40;
    const QRect circle(r.left() + 16, r.center().y() - avatar / 2, avatar, avatar);
    p->setPen(Qt::NoPen);
    p->setBrush(c.primaryContainer);
    p->drawEllipse(circle);
    QFont initialFont = theme.text.titleMedium.font(theme.fontFamily);
    initialFont.setWeight(QFont::Bold);
    p->setFont(initialFont);
    p->setPen(c.primary);
    p->drawText(circle, Qt::AlignCenter, index.data(PatientListModel::InitialRole).toString());

    const int chevron = 20;
    const int left = circle.right() + 16;
    // In a row 400 wide starting at 0, the circle ends at 55 and text runs from 71 to 355. The
    // chevron starts at 363, leaving an 8 pixel gap.
    const int right = r.right() - 16 - chevron - 8;
    QFont titleFont = theme.text.bodyLarge.font(theme.fontFamily);
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics titleFm(titleFont);
    QFont subFont = theme.text.bodyMedium.font(theme.fontFamily);
    const QFontMetrics subFm(subFont);
    const int block = titleFm.height() + 2 + subFm.height();
    // Centres both lines as one block. Heights of 20 and 17 give a block of 39, so in a row from 0
    // to 67 the name starts at 14 and the phone at 36.
    int y = r.center().y() - block / 2;
    p->setFont(titleFont);
    p->setPen(c.onSurface);
    p->drawText(QRect(left, y, right - left, titleFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titleFm.elidedText(index.data(PatientListModel::NameRole).toString(), Qt::ElideRight, right - left));
    y += titleFm.height() + 2;
    p->setFont(subFont);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(left, y, right - left, subFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                subFm.elidedText(index.data(PatientListModel::PhoneRole).toString(), Qt::ElideRight, right - left));
    // The device's pixel ratio is passed along so the icon can match the screen's density.
    p->drawPixmap(r.right() - 16 - chevron, r.center().y() - chevron / 2,
                  MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, chevron, p->device()->devicePixelRatioF()));
    p->setPen(QPen(c.outlineVariant, 1));
    // The half pixel puts the line on the centre of the last pixel row, so antialiasing doesn't
    // smear it over two.
    p->drawLine(QPointF(r.left() + 16, r.bottom() + 0.5), QPointF(r.right() - 16, r.bottom() + 0.5));
    p->restore();
}
