#pragma once

// The online doctors' bookable days: a week of half-hour slots from the first day on, some of
// them taken, and the directory's photos behind the host that serves them.

#include "core/json/json_util.h"

#include <QByteArray>
#include <QDate>

namespace fixtures {

// The slots reply of a doctor for a day counted from `today`; nothing beyond the week.
Json doctorSlots(const QString& doctorId, const QDate& today, const QDate& day);
// The doctors with their "/local/…" photo paths made into addresses on `host` ("127.0.0.1:8765").
Json withPhotoHost(Json doctors, const QByteArray& host);
// A round portrait in PNG, its colour chosen by the doctor's id.
QByteArray doctorPhotoPng(const QString& doctorId);

}  // namespace fixtures
