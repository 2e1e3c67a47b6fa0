/*
 * Turns the VELMORA_* macros of the build header into strings and sets the default locale; base
 * and tracking addresses pass through withoutTrailingSlashes, while the other links and the
 * contact values are returned exactly as configured.
 */
#include "core/config/app_config.h"

#include "velmora_build_config.h"

#include <QLocale>

namespace AppConfig {

void applyLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

// "host/app//" loses two characters and gives "host/app"; a text of slashes alone ends empty,
// which stops the loop.
QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

const QString& apiBaseUrl() {
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const QString kValue = withoutTrailingSlashes(QStringLiteral(VELMORA_API_BASE_URL));
    return kValue;
}

QString webAppBaseUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_WEB_APP_URL)); }
QString websiteUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_WEBSITE_URL)); }
QString downloadsUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_DOWNLOADS_URL)); }
QString iosBetaUrl() { return QStringLiteral(VELMORA_IOS_BETA_URL); }
QString supportEmail() { return QStringLiteral(VELMORA_SUPPORT_EMAIL); }
QString supportWhatsApp() { return QStringLiteral(VELMORA_SUPPORT_WHATSAPP); }
QString whatsAppShareUrl() { return QStringLiteral(VELMORA_WHATSAPP_SHARE_URL); }
TrackingSites trackingSites() {
    const auto site = [](const char* value) { return withoutTrailingSlashes(QString::fromUtf8(value)); };
    // The values fill TrackingSites by position and all are QString, so a swapped pair would still
    // compile.
    return {site(VELMORA_TRACKING_SHADOWFAX_URL),  site(VELMORA_TRACKING_DELHIVERY_URL), site(VELMORA_TRACKING_BLUEDART_URL),
            site(VELMORA_TRACKING_DTDC_URL),       site(VELMORA_TRACKING_EKART_URL),     site(VELMORA_TRACKING_SHIPROCKET_URL),
            site(VELMORA_TRACKING_XPRESSBEES_URL), site(VELMORA_TRACKING_INDIA_POST_URL), site(VELMORA_TRACKING_GENERIC_URL)};
}
QString gatewayCheckoutScriptUrl() { return QStringLiteral(VELMORA_GATEWAY_CHECKOUT_SCRIPT_URL); }

}  // namespace AppConfig
