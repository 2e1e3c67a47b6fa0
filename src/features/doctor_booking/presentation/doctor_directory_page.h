#pragma once

#include "core/json/json_util.h"
#include "features/doctor_booking/data/doctor_directory_rules.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>
#include <QSet>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ServiceRegistry;

// The visible doctors of the directory: indexes into the loaded list, so a keystroke rebuilds
// a vector of ints and the texts are made only when a card is painted.
class DoctorCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    enum Role { DoctorRole = Qt::UserRole + 1 };

    void setDoctors(const std::vector<Json>* doctors, std::vector<int> rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const Json& doctorAt(int row) const;

private:
    const std::vector<Json>* doctors_ = nullptr;
    std::vector<int> rows_;
};

// Paints one doctor's card, its badges and its "View profile & slots" button.
class DoctorCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using PhotoLookup = std::function<const QImage*(const QString&)>;
    DoctorCardDelegate(PhotoLookup photos, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setCardSize(QSize size) { cardSize_ = size; }
    // The button inside a card of the given rectangle.
    static QRect buttonRect(const QRect& card);
    static QRect cardRect(const QRect& cell);

private:
    struct ChromeKey {
        QSize size;
        bool focused = false;
        qreal dpr = 1;
        bool operator==(const ChromeKey&) const = default;
    };
    // The card's frame and button, drawn once for each size and state.
    const QPixmap& chrome(QSize size, bool focused, const QFont& font, qreal dpr) const;

    PhotoLookup photos_;
    QSize cardSize_{360, 266};
    mutable std::vector<std::pair<ChromeKey, QPixmap>> chrome_;
};

// The directory of the platform's online doctors: one load of the whole list, filtered on the
// client at every key.
class DoctorDirectoryPage : public QWidget {
    Q_OBJECT
public:
    DoctorDirectoryPage(ServiceRegistry& services, const QString& initialQuery, const QString& stream,
                        const QString& searchBy, QWidget* parent);

    QCoro::Task<void> load();
    bool isLoading() const { return loading_; }
    const std::vector<Json>& doctors() const { return doctors_; }
    QString query() const { return query_; }
    QString stream() const { return stream_; }
    QString searchBy() const { return searchBy_; }
    int columns() const { return columns_; }
    // Reapplies the filter; public for the benchmark.
    void refilter();
    QListView* cardView() const { return view_; }
    // The page's one vertical scroll, which holds the search panel and the cards.
    QScrollArea* pageScroll() const { return pageScroll_; }

    static int columnsForWidth(int width);
    // Below this width the search field stands on a line of its own.
    static constexpr int kNarrowBelow = 650;
    bool isNarrow() const { return narrow_; }
    // Where "View Consultations" of a booking's confirmation leads.
    void setOnViewConsultations(std::function<void()> open) { viewConsultations_ = std::move(open); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build(const QString& initialQuery);
    void updateGrid();
    int cardsWidth() const;
    void fitViewToCards();
    void showBody(QWidget* page);
    void placeSearchRow(bool narrow);
    void showAll();
    void openDoctor(int row, bool reloadOnReturn);
    QCoro::Task<void> runOpen(Json doctor, bool reloadOnReturn);
    void fetchPhoto(const QString& address);
    QCoro::Task<void> runFetchPhoto(QString address);

    ServiceRegistry& services_;
    std::vector<Json> doctors_;
    std::vector<DoctorDirectoryRules::SearchTexts> searchTexts_;   // of doctors_, made at each load
    bool loading_ = true;
    bool started_ = false;
    quint64 loadSeq_ = 0;
    QString query_;
    QString stream_;
    QString searchBy_;
    int columns_ = 1;
    QHash<QString, QImage> photos_;
    QSet<QString> requested_;
    std::function<void()> viewConsultations_;

    class QGridLayout* searchGrid_ = nullptr;
    bool narrow_ = false;
    bool searchGridPlaced_ = false;
    QWidget* chipHolder_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* searchByBox_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QLabel* count_ = nullptr;
    QScrollArea* pageScroll_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* view_ = nullptr;
    DoctorCardModel* model_ = nullptr;
    DoctorCardDelegate* delegate_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QString loadError_;  // why the latest load failed; empty after a good one
};

// Opens the directory as a screen of its own ("Find Doctors" with a back button) with a search
// text and a stream already chosen.
// "View Consultations" of a booking's confirmation closes it and runs viewConsultations.
QCoro::Task<void> openDoctorDirectory(QWidget* from, ServiceRegistry& services, QString query, QString stream,
                                      QString searchBy = QStringLiteral("All"),
                                      std::function<void()> viewConsultations = {});
