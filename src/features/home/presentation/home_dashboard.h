#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppBar;
class AuthProvider;
class ClinicProvider;
class QAbstractButton;
class QGridLayout;
class QLabel;
class ServiceRegistry;

// The home screen of a clinic user (owner, doctor, receptionist, medical staff) for the selected
// clinic: a greeting, the two consultation desks, the common tools, and the clinic tools that the
// user's roles in the clinic allow. Every tool opens its screen above this one.
class HomeDashboard : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboard(ServiceRegistry& services, QWidget* parent = nullptr);

    // The tools every clinic user sees, in their order.
    static const QStringList& commonTools();
    // The clinic tools that the roles allow, in their order.
    static QStringList clinicToolsFor(const QStringList& roles, bool onlineOnlyPractice);
    // "OWNER + DOCTOR"; empty without roles.
    static QString roleLine(const QStringList& roles);
    static QString welcomeText(const QString& userName);
    // A practice that consults only online: by its address, its kind, or the user's flag.
    static bool isOnlineOnly(const Json& clinic, const Json& user);
    // The title of the bar: the clinic's name, or the application's when it has none.
    static QString titleFor(const Json& clinic);

    QStringList visibleClinicTools() const;
    // The card or tool with that label, or null.
    QAbstractButton* control(const QString& label) const;
    bool doctorSetupRequired() const { return doctorSetupRequired_; }

private:
    void refresh();
    void relayoutClinicTools(const QStringList& visible);
    void open(const QString& label);
    void setDoctorSetupRequired(bool required);
    QCoro::Task<void> checkDoctorSetup();
    QCoro::Task<void> showSetupDialog();
    QCoro::Task<void> onBannerTapped();
    QCoro::Task<void> toggleAvailability();
    QCoro::Task<void> loadLogo(QString clinicId);

    ServiceRegistry& services_;
    AuthProvider& auth_;
    ClinicProvider& clinics_;
    AppBar* bar_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* welcome_ = nullptr;
    QLabel* roles_ = nullptr;
    QWidget* banner_ = nullptr;
    QGridLayout* clinicGrid_ = nullptr;
    QWidget* clinicSection_ = nullptr;
    QWidget* clinicFiller_ = nullptr;
    QLabel* noClinicTools_ = nullptr;
    QHash<QString, QAbstractButton*> controls_;
    QStringList clinicToolOrder_;
    QString logoClinicId_;
    quint64 logoRequest_ = 0;
    bool doctorSetupRequired_ = false;
    bool togglingAvailability_ = false;
};
