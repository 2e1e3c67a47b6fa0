/*
 * Makes booking data by calculation, not from stored lists: slots and portrait colours follow from
 * a hash of the doctor's id, so the same inputs give the same result within a run.
 */
#include "support/doctor_booking_fixtures.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace fixtures {

Json doctorSlots(const QString& doctorId, const QDate& today, const QDate& day) {
    // Day 0 is today and day 6 the last with slots; earlier or later days get an empty list.
    const qint64 offset = today.daysTo(day);
    if (offset < 0 || offset > 6) return Json{{"slots", Json::array()}};
    Json slots = Json::array();
    const int seed = int(qHash(doctorId) % 5);
    for (int i = 0; i < 10; ++i) {
        // Slots 0 to 5 run 09:00 to 11:30; slot 6 is 540 + 180 + 240 = 960 minutes, 16:00.
        const int minutes = 9 * 60 + 30 * i + (i >= 6 ? 240 : 0);   // a morning and an evening
        const QString time = QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
        // Every fourth slot is taken, shifted by doctor and day.
        slots.push_back({{"time", json::toStd(time)}, {"booked", (i + seed + int(offset)) % 4 == 0}});
    }
    return {{"slots", slots}, {"next_available", "09:30"}};
}

Json withPhotoHost(Json doctors, const QByteArray& host) {
    if (!doctors.is_array() || host.isEmpty()) return doctors;
    for (Json& doctor : doctors) {
        const QString photo = json::str(doctor, "photo_url");
        if (photo.startsWith(QLatin1String("/local/")))
            doctor["photo_url"] = json::toStd(QStringLiteral("http://") + QString::fromLatin1(host) + photo);
    }
    return doctors;
}

QByteArray doctorPhotoPng(const QString& doctorId) {
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    const QColor colour = QColor::fromHsv(int(qHash(doctorId) % 360), 120, 200);
    image.fill(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(150));
    p.drawEllipse(QPointF(80, 62), 30, 30);
    // The lower edge cuts this ellipse into shoulders.
    p.drawEllipse(QRectF(28, 100, 104, 100));
    p.end();
    return pngBytes(image);
}

}  // namespace fixtures
