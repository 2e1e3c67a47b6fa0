// The patient's prescriptions and invoices: the consultation's prescription sheet with the
// delivery due, the "Delivery & Payment" sheet, the invoice dialog and the prescriptions page.

#include "core/app/async.h"
#include "dialog_stage.h"
#include "features/patient_portal/delivery/consultation_prescription_sheet.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"

#include <QTest>

namespace {

// Signs a patient in with the scripted portal, then shows one consultation's medicines and
// invoice, or the portal's own pages for them. The two sheets are opened over an empty widget by
// the interact step, while the invoice dialog is placed on a stage when that is built. All three
// take their data from consultation() and not from the server's list, so a change there alters
// three pictures at once.
void patient(TestServices& env) {
    env.signInAs(fixtures::patient());
    fixtures::scriptPortal(env.server, env.clock->todayIst());
}

// The medicine amounts have to agree with each other: 520 for the medicines plus 120 for delivery
// makes the 640 payable, and the consultation fee of 400 is separate and already paid. The second
// medicine has no `code_name` on purpose of the data alone: a reader of this record must cope with
// the key being absent.
Json consultation() {
    return {{"id", "oa3f91c2d7"}, {"doctor_name", "Dr. Meera Iyer"}, {"doctor_degrees", "BHMS, MD (Hom)"},
            {"doctor_specialization", "Dermatology"}, {"clinic_name", "Lotus Homoeopathy"}, {"date", "2026-12-17"},
            {"time", "10:30"}, {"consultation_fee", 400}, {"payment_status", "paid"}, {"prescription_id", "rx1"},
            {"medicine_purchase_mode", "ship"}, {"medicine_total_payable", 640}, {"medicine_price", 520},
            {"delivery_charges", 120},
            {"prescription_data",
             {{"content", "Avoid coffee and strong mint for the course. Apply plain coconut oil on dry patches."},
              {"medicines", Json::array({{{"code_name", "VL-SUL-30"}, {"potency", "30C"}, {"dosage", "4 pills twice a day"},
                                          {"quantity", "2 weeks"}},
                                         {{"potency", "200C"}, {"dosage", "Once a week"}, {"quantity", "1 month"}}})}}}};
}

// The sheets need a widget to open over, and an empty one keeps everything else out of the
// picture.
QWidget* blank(TestServices&) { return new QWidget; }

// Holds the invoice dialog inside a widget of fixed size, so it can be drawn like any other
// screen. The dialog has the stage as its parent and is deleted with it.
class InvoiceStage : public DialogStage {
public:
    InvoiceStage() : DialogStage(QSize(460, 420)) { place(new ConsultationInvoiceDialog(consultation(), this)); }
};

}  // namespace

VELMORA_SCENE(.name = "consultation_prescription_sheet",
              .description = "A consultation's prescription shipped by the platform, its delivery quoted and due",
              .prepare = patient, .build = blank,
              .interact = [](QWidget* screen, TestServices& env) {
                  // Started without being awaited; the wait that follows runs the event loop, so
                  // the sheet can open and finish drawing.
                  fireAndForget(ConsultationPrescriptionSheet::show(screen, env.services(), consultation()));
                  QTest::qWait(400);
              });

VELMORA_SCENE(.name = "delivery_payment_sheet",
              .description = "The delivery address sheet with two saved addresses, the default preselected",
              .prepare = patient, .build = blank,
              .interact = [](QWidget* screen, TestServices& env) {
                  // Goes through the payment call itself, so the address sheet appears as a step
                  // of that flow; the wait is longer than for the prescription sheet.
                  fireAndForget(payConsultationMedicines(screen, env.services(), consultation()));
                  QTest::qWait(600);
              });

// Needs no interact step, because the stage's constructor has already put the dialog in place.
VELMORA_SCENE(.name = "consultation_invoice_dialog", .description = "A paid consultation's invoice",
              .prepare = patient, .build = [](TestServices&) -> QWidget* { return new InvoiceStage; });

VELMORA_SCENE(.name = "portal-prescriptions", .description = "The portal's prescriptions: quoted, paid and shipped, offline",
              .prepare = patient, .build = [](TestServices& env) -> QWidget* { return new PremiumPatientPortal(env.services()); },
              .interact = [](QWidget* widget, TestServices&) {
                  // The page is selected through the portal's own method; a widget of another type
                  // would be left as it is.
                  if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(PremiumPatientPortal::Prescriptions);
              });

VELMORA_SCENE(.name = "portal-invoices", .description = "The portal's invoices",
              .prepare = patient, .build = [](TestServices& env) -> QWidget* { return new PremiumPatientPortal(env.services()); },
              .interact = [](QWidget* widget, TestServices&) {
                  if (auto* portal = qobject_cast<PremiumPatientPortal*>(widget)) portal->select(PremiumPatientPortal::Invoices);
              });
