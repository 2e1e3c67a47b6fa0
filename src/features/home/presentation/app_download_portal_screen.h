#pragma once

#include "core/widgets/material_icons.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QGridLayout;
class ServiceRegistry;
class UrlLauncher;

// One build of the platform offered by the download portal.
struct DownloadPlatform {
    QString badge;
    QColor badgeColor;
    QString title;
    QString subtitle;
    QString description;
    QStringView icon;
    QColor iconColor;
    QStringView buttonIcon;
    QString buttonLabel;
    QString tip;
    QString link;
    QString label;   // short name used in messages
};

// A static page that offers the platform's other builds (Android packages, the Windows installer,
// the iOS beta and the web application). Its only effects are opening a link in the browser, a
// message when that fails and the preference "velmora_app_downloaded".
class AppDownloadPortalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDownloadedPreference = "velmora_app_downloaded";

    explicit AppDownloadPortalScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    // The six cards, in the order shown.
    static QList<DownloadPlatform> platforms();
    // The part of a link shown in messages: what follows its last "/", or the host when the link
    // ends in a host.
    static QString fileNameOf(const QString& link);

    void launchDownload(const QString& link, const QString& label);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeaderCard(QWidget* parent);
    QWidget* buildPlatformCard(const DownloadPlatform& platform, int index, QWidget* parent);
    QWidget* buildSafetyNote(QWidget* parent);
    void placeCards();
    static void markDownloaded();

    UrlLauncher& urls_;
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> cards_;
    int columns_ = 0;
};
