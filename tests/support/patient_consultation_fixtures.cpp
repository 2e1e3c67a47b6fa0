/*
 * Lays out a patient's online consultations around a given day, so that upcoming and past ones
 * keep their place whenever the fixtures are used. Some records extend a shared doctor block and
 * others carry only a few fields, so readers also meet missing keys.
 */
#include "support/patient_consultation_fixtures.h"

namespace fixtures {

// The two consultations of `today` are set at 23:50 and 23:40, which keeps them ahead of the clock
// for nearly the whole day.
Json patientConsultations(const QDate& today) {
    const auto day = [](const QDate& d) { return json::toStd(d.toString(QStringLiteral("yyyy-MM-dd"))); };
    // Shared by four of the records; a change here shows in all of them.
    const Json meera = {{"doctor_name", "Meera Iyer"}, {"doctor_degrees", "BHMS, MD (Hom)"}, {"doctor_specialization", "Dermatology"},
                        {"doctor_experience_years", 12}, {"clinic_name", "Iyer Homoeo Clinic"}, {"consultation_fee", 400}};
    // Lays `extra` over `base`, and `extra` wins where both have a key. `base` is taken by value,
    // so the shared block stays as it was for the next record.
    const auto with = [](Json base, Json extra) {
        for (auto it = extra.begin(); it != extra.end(); ++it) base[it.key()] = it.value();
        return base;
    };
    // The order is not by date: offsets run 0, 0, 2, 3, 1, -3, -20 and -9 days. Times mix 24-hour
    // and AM/PM forms, and doctor names come with and without a title. One finished record
    // announces its prescription by a flag and has no medicine payment status, while the shipped
    // one gives a PDF path, a paid status and a tracking number.
    return Json::array({
        with(meera, {{"id", "pc-ready"}, {"status", "confirmed"}, {"payment_status", "paid"}, {"date", day(today)},
                     {"time", "23:50"}, {"can_join", true}}),
        with(meera, {{"id", "pc-started"}, {"status", "in_progress"}, {"payment_status", "paid"}, {"date", day(today)},
                     {"time", "23:40"}, {"can_join", true}, {"doctor_started", true}}),
        {{"id", "pc-later"}, {"status", "confirmed"}, {"payment_status", "paid"}, {"date", day(today.addDays(2))},
         {"time", "04:00 PM"}, {"doctor_name", "Dr. Kabir Shah"}, {"doctor_specialization", "Digestive care"},
         {"consultation_fee", 350}},
        {{"id", "pc-pending"}, {"status", "waiting"}, {"payment_status", "pending"}, {"date", day(today.addDays(3))},
         {"time", "11:15"}, {"doctor_name", "Kabir Shah"}, {"consultation_fee", 350}},
        {{"id", "pc-failed"}, {"status", "payment_failed"}, {"payment_status", "failed"}, {"date", day(today.addDays(1))},
         {"time", "09:30"}, {"doctor_name", "Meera Iyer"}},
        with(meera, {{"id", "pc-past"}, {"status", "completed"}, {"payment_status", "paid"}, {"date", day(today.addDays(-3))},
                     {"time", "10:00"}, {"has_prescription", true}, {"medicine_purchase_mode", "ship"},
                     {"medicine_total_payable", 640.5}}),
        with(meera, {{"id", "pc-shipped"}, {"status", "completed"}, {"payment_status", "paid"}, {"date", day(today.addDays(-20))},
                     {"time", "12:30"}, {"prescription_pdf_url", "/online/appointments/pc-shipped/prescription/pdf"},
                     {"medicine_purchase_mode", "ship"}, {"medicine_total_payable", 480}, {"medicine_payment_status", "paid"},
                     {"tracking_number", "VLM2291"}}),
        {{"id", "pc-cancelled"}, {"status", "cancelled"}, {"payment_status", "paid"}, {"date", day(today.addDays(-9))},
         {"time", "05:00 PM"}, {"doctor_name", "Kabir Shah"}},
    });
}

}  // namespace fixtures
