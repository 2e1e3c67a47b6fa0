#pragma once

#include "core/json/json_util.h"
#include "core/widgets/failure_page.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QColor>
#include <QMargins>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class AppBar;
class QDialog;
class ListLoadState;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// Pieces shared by the tabs of the administration consoles.
namespace AdminWidgets {

// What one row of a review list shows: a symbol, the title, a grey line and a tag at the right.
struct CardText {
    QString title;
    QString subtitle;
    QString icon;  // Material Icons name; empty for none
    QColor iconColor;
    QString tag;
    QColor tagColor;
};

// The rows of a review list: indexes into a list of server maps that the console holds, each
// described only when it is painted.
class CardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Describe = std::function<CardText(const Json&)>;
    CardListModel(Describe describe, QObject* parent = nullptr) : QAbstractListModel(parent), describe_(std::move(describe)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(indexes_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    // `source` must outlive the rows (it is the console's list); `indexes` select and order them.
    void setRows(const std::vector<Json>* source, std::vector<int> indexes);
    void setAll(const std::vector<Json>* source);
    const Json& json(int row) const;
    CardText card(int row) const;
    int sourceRow(int row) const { return indexes_.at(static_cast<std::size_t>(row)); }

private:
    Describe describe_;
    const std::vector<Json>* source_ = nullptr;
    std::vector<int> indexes_;
};

// Paints a CardListModel row as a card; rows are of one height, so long lists lay out only what
// is in sight.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static constexpr int kRowHeight = 72;
};

// A review tab's body: the list (with what stands above it) beside the chosen row's details; side
// by side on a wide window, one above the other on a narrow one.
class MasterDetail : public QWidget {
    Q_OBJECT
public:
    MasterDetail(const QString& name, const QString& emptyText, QWidget* parent = nullptr);

    QVBoxLayout* top() const { return top_; }  // controls above the list (search, chips)
    QListView* list() const { return list_; }
    QPushButton* retry() const;
    // Which body shows on the list's side.
    void showRows();
    void showEmpty(const QString& text = {});
    void showFailure(const QString& reason);
    // The body a whole list's load asks for: its rows while they load or stand, else the empty
    // text or the failure.
    void showLoad(const ListLoadState& load, bool hasRows);
    // The same for a list filtered on this side: `shown` of the loaded rows pass the filter, and
    // none passing is the empty text (`emptyText`, or the one given at construction).
    void showFiltered(const ListLoadState& load, bool hasRows, int shown, const QString& emptyText = {});
    // Makes the row whose id (`idAt` of the row) is `id` current again after the rows changed;
    // false when no row has it (or `id` is empty), leaving the current row as it is.
    bool reselect(const QString& id, const std::function<QString(int row)>& idAt);
    // The row whose details stand: the current row when `chosen`; none, with the hint to choose a
    // row in the pane, when no row is current or nothing is chosen.
    std::optional<int> chosenRow(bool chosen = true);
    // Replaces the details; null shows the hint to choose a row.
    void setDetail(QWidget* detail);
    QWidget* detail() const { return detail_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* splitter_ = nullptr;
    QVBoxLayout* top_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* detailScroll_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* hint_ = nullptr;
};

// A review tab's body: a MasterDetail filling the tab named `tabName`.
MasterDetail* reviewBody(QWidget* tab, const QString& tabName, const QString& listName, const QString& emptyText);
// What a review list shows and what choosing a row and the failure's Retry do.
struct CardListSetup {
    CardListModel::Describe describe;
    // Where the chosen row's id is kept (empty when no row is current); none for a list that keeps
    // no choice.
    QString* selectedId = nullptr;
    std::function<QString(const Json&)> idOf;  // a row's id; its "id" when not given
    std::function<void()> chosen;               // after the current row changed
    std::function<void()> retry;                // none leaves Retry unwired
};
// The card rows of `body`'s list, owned by `owner`, wired as `setup` says.
CardListModel* cardList(MasterDetail* body, QObject* owner, CardListSetup setup);
// A detail pane's page named `name`: one card, whose column `column` receives, above a stretch;
// the page's margins are the style's when `margins` is none.
QWidget* detailPage(const QString& name, QVBoxLayout** column, std::optional<QMargins> margins = QMargins(8, 12, 16, 12));
// The waiting and failure pages of a tab's whole load, added to `stack` in that order: a progress
// ring of `ringSize`, and the failure page `failureName` under `heading`, whose Retry calls `retry`.
struct LoadPages {
    QWidget* loading;
    FailurePage failure;
};
LoadPages addLoadPages(QStackedWidget* stack, QObject* owner, int ringSize, const QString& failureName, const QString& heading,
                       std::function<void()> retry);
// A search field with its symbol and a clear button.
QLineEdit* searchField(QWidget* parent, const QString& name, const QString& placeholder);
// Fills `tab` with a frameless scroll area that takes no focus of its own; the caller sets its page.
QScrollArea* tabScroll(QWidget* tab);

// A small coloured tag with a plain text.
QLabel* tag(const QString& text, const QColor& color, QWidget* parent, const QString& objectName = {});
// A label of outside text: plain, wrapped, selectable when asked.
QLabel* plain(const QString& text, QWidget* parent, const QString& objectName = {}, const char* textStyle = "bodyMedium",
              bool selectable = false);
QLabel* heading(const QString& text, QWidget* parent, const char* textStyle = "titleLarge");
// A button of the theme's variant ("filled", "outlined", "text", "tonal" is drawn as "outlined"),
// with a Material Icons symbol when named.
QPushButton* button(const QString& text, const char* variant, const QString& icon, QWidget* parent,
                    const QString& objectName, const QColor& iconColor = {});
// An icon and a text side by side in grey.
QWidget* infoChip(const QString& icon, const QString& text, QWidget* parent);
// A card frame with a vertical layout.
QWidget* card(QWidget* parent, QVBoxLayout** layout, const QString& objectName = {});

// The console's message bar: red for a failure, the screen's colours otherwise.
void snack(QWidget* anyWidget, const QString& text, bool error = false);

// A wrapping row of widgets (FlowLayout).
QWidget* flowRow(QWidget* parent, const QList<QWidget*>& widgets, int spacing = 8);

// A console dialog named `name` with `title` as its window title and its heading, at least
// `minWidth` wide (none: as wide as its content asks); `column` receives its column.
QDialog* titledDialog(QWidget* parent, const QString& name, const QString& title, int minWidth, QVBoxLayout** column);

// ---- a written note

// The text field and the buttons of a dialog that asks for a note (a comment, a response).
struct NoteField {
    QString caption;  // also the field's accessible name
    QString fieldName;
    QString placeholder;
    int lines = 4;
    QString cancelName;
    QString acceptText;
    QString acceptName;
    const char16_t* acceptIcon = nullptr;  // Material Icons name; a filled button when given
};
// Adds the field and the buttons below what the dialog's column already holds, opens the dialog
// and deletes it after; the trimmed note when accepted, none when cancelled or closed.
QCoro::Task<std::optional<QString>> askNote(QDialog* dialog, QVBoxLayout* column, NoteField field);

// ---- a write that holds its control busy

// What goes on around a write while its key stands in the tab's busy set.
struct BusyWrite {
    std::function<void()> redraw;                    // draws the controls for the busy set as it stands
    std::function<QCoro::Task<void>()> afterSuccess;  // runs before the key is freed
    std::function<void()> redrawOnFailure;           // none: `redraw`
    QString failurePrefix;                           // before a failure's text in the message bar
};
// Adds `key` to `busy` and redraws; false when it was there already, so a second click sends nothing.
bool markBusy(QSet<QString>& busy, const QString& key, const std::function<void()>& redraw);
// Awaits `write`, sent while `key` stands in `busy` (the set of the tab `owner`). A failure frees
// the key at once and says so; a success runs `afterSuccess` (the reload) first, so the control
// frees only once what it changed is shown. True when the write went through and the tab stands.
QCoro::Task<bool> finishBusyWrite(QWidget* owner, QSet<QString>& busy, QString key, QCoro::Task<void> write, BusyWrite steps);

// ---- the consoles' frame

struct ConsoleTab {
    const char* label;
    const char* icon;  // Material Icons name
    const char* name;  // the object name of the tab's page
};
// A console's bar: the logo (a medical symbol when the logo cannot be read) and the title in bold.
AppBar* consoleBar(const QString& title, QWidget* parent);
// A console's tabs, with their symbols; a label's "&" is shown as written and is the tab's
// accessible name.
QTabBar* consoleTabs(std::span<const ConsoleTab> tabs, QWidget* parent);

}  // namespace AdminWidgets
