#pragma once

#include "core/app/list_load_state.h"
#include "features/followups/data/follow_up_repository.h"

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QRect>
#include <QString>
#include <QWidget>

class Clipboard;
class FitListView;
class JsonListModel;
class QLabel;
class QStackedWidget;
class ServiceRegistry;
class UrlLauncher;

// The clinic's follow-up patients, each with a reminder that the server wrote and a WhatsApp
// click-to-chat link to send it through.
class FollowUpsScreen : public QWidget {
    Q_OBJECT
public:
    FollowUpsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    // Where a card of the given rectangle draws its send button.
    static QRect sendButtonRect(const QRect& row);
    static constexpr int kRowHeight = 168;

    // Opens the row's link; when the browser does not take it, the reminder goes to the clipboard.
    void send(int row);

private:
    QCoro::Task<void> load();

    FollowUpRepository repository_;
    UrlLauncher& urls_;
    Clipboard& clipboard_;
    QString clinicId_;
    QStackedWidget* body_ = nullptr;
    JsonListModel* rows_ = nullptr;
    FitListView* list_ = nullptr;
    QLabel* failureText_ = nullptr;
    // A failed refresh keeps the patients shown; a failed first load shows the reason and "Try Again".
    ListLoadState listState_;
};
