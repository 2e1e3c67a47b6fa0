#pragma once

#include <QString>

// Built-in settings, fixed when the program is configured (CMake cache values VELMORA_*).
// Screens read outside addresses from here, never from literals of their own.
namespace AppConfig {

// The API base URL with every trailing "/" removed.
const QString& apiBaseUrl();
QString webAppBaseUrl();
QString websiteUrl();
QString downloadsUrl();
QString iosBetaUrl();
QString supportEmail();
QString supportWhatsApp();
QString whatsAppShareUrl();
// The courier tracking pages that a store order links to, each without a trailing "/": a site
// per courier, India Post's consignment page and a parcel tracker for any other courier.
struct TrackingSites {
    QString shadowfax, delhivery, blueDart, dtdc, ekart, shiprocket, xpressbees, indiaPost, generic;
};
TrackingSites trackingSites();
// The payment gateway's web checkout script, which the desktop checkout window runs.
QString gatewayCheckoutScriptUrl();

// Removes every "/" at the end of an address.
QString withoutTrailingSlashes(QString url);

// Makes English (United States) the locale of everything that formats through QLocale() or a
// widget's locale, whatever the machine's locale is. Called at start, before any widget exists.
void applyLocale();

}  // namespace AppConfig

// The base URL of the platform API, read by the API client and by screens that build links to
// pages and files on the API host.
inline const QString& kApiBaseUrl() { return AppConfig::apiBaseUrl(); }
