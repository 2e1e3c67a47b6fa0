#pragma once

#include "core/json/json_util.h"

#include <QDate>

namespace fixtures {

// The fixture patient's online consultations around `today` (the platform's day): one ready to
// join now, one whose doctor has started, one later and paid, one awaiting payment, one whose
// payment failed, and past ones (one with a prescription and medicines to order, one shipped,
// one cancelled). Ids begin with "pc-".
Json patientConsultations(const QDate& today);

}  // namespace fixtures
