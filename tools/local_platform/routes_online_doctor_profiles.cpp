// The clinic owner's editor of online doctor profiles: two more staff doctors of the Sunrise
// clinic (one without a profile, so a profile can be created), the owner's finished profile with
// a photo, and the create, update and photo routes.

#include "local_platform.h"
#include "online_doctor_profile_book.h"
#include "support/doctor_booking_fixtures.h"

#include <QImage>

namespace {

// Keeps doctor profiles and their photos in one shared OnlineDoctorProfileBook and serves the
// requests that create, change and illustrate them. Create and update both pass the request body
// through profileFields, which copies only the listed keys that are present and returns an empty
// object for a body that is not one. The ids and photo_path are not on that list, so the routes
// set them themselves. An upload stores the picture under the profile id and writes the address of
// the public photo route into the profile.
Json profileFields(const Json& body) {
    Json out = Json::object();
    for (const char* key : {"name", "qualification", "experience_years", "consultation_fee", "medical_system",
                            "medical_registration_number", "registration_council", "registration_state", "languages",
                            "specializations", "available_timings", "online_enabled"}) {
        if (body.is_object() && body.contains(key)) out[key] = body[key];
    }
    return out;
}

void addStaffDoctor(LocalPlatform& platform, const char* name, const char* email, const char* phone, const char* staffId) {
    LocalPlatform::Account account;
    account.title = QStringLiteral("staff doctor of the Sunrise clinic");
    account.portal = QStringLiteral("doctor");
    account.password = fixtures::password();
    // The role is keyed by the id read from the clinic fixture, so the doctor's role and that
    // clinic cannot drift apart if the fixture's id changes.
    const std::string clinicId = json::toStd(json::str(fixtures::sunriseClinic(), "id"));
    account.user = {{"full_name", name},           {"email", email},
                    {"phone_number", phone},       {"staff_id", staffId},
                    {"system_role", "clinic_user"}, {"doctor_stream", "homeopathy"},
                    {"clinic_roles", {{clinicId, "doctor"}}}};
    platform.addAccount(std::move(account));
}

void installOnlineDoctorProfileRoutes(LocalPlatform& platform) {
    addStaffDoctor(platform, "Tara Bose", "tara@sunrise.in", "9848045678", "SUN-D11");
    addStaffDoctor(platform, "Imran Sheikh", "imran@sunrise.in", "9848056789", "SUN-D12");

    // The four routes below capture this same book, so a profile or photo stored by one is at once
    // visible to the others.
    auto book = platform.shared<OnlineDoctorProfileBook>();
    // The owner's profile "p1" (listed by the online routes) in full, with a photo.
    book->profiles.push_back({{"id", "p1"},
                              {"clinic_id", json::at(fixtures::sunriseClinic(), "id")},
                              {"name", json::at(fixtures::clinicOwner(), "full_name")},
                              {"qualification", "BHMS, MD (Hom)"},
                              {"experience_years", 14},
                              {"consultation_fee", 499.0},
                              {"medical_system", "homeopathy"},
                              {"languages", "English, Hindi, Telugu"},
                              {"specializations", "Skin, allergies"},
                              {"available_timings",
                               {{"slots", {{{"start", "09:00"}, {"end", "13:00"}}, {{"start", "22:00"}, {"end", "06:00"}}}},
                                {"slot_duration_minutes", 30}}},
                              {"photo_path", "/local-files/doctor-photos/p1?v=0"}});
    // A plain portrait, no text: the platform may run without a font database, as a console program does.
    book->photos.insert(QStringLiteral("p1"), fixtures::doctorPhotoPng(QStringLiteral("p1")));

    platform.onClinic("POST", QStringLiteral("/online/clinics/{clinicId}/doctors"), [&platform, book](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString userId = json::str(body, "user_id");
        const LocalPlatform::Account* doctor = platform.findById(userId);
        // The null test must stay first, since the role check dereferences the account. An unknown
        // user and a user without a role in the clinic of the path get the same 404.
        if (!doctor || !LocalPlatform::hasClinicRole(*doctor, call.param(QStringLiteral("clinicId")))) {
            return LocalPlatform::error(404, QStringLiteral("Staff doctor not found in this clinic"));
        }
        for (const Json& p : book->profiles) {
            if (json::str(p, "user_id") == userId) return LocalPlatform::error(409, QStringLiteral("This doctor already has a profile"));
        }
        // The id is drawn only after the 404 and 409 checks, so a refused request uses none up.
        const QString id = platform.nextId(QStringLiteral("dp"));
        Json profile = profileFields(body);
        profile["id"] = json::toStd(id);
        profile["user_id"] = json::toStd(userId);
        // The clinic comes from the path, the one the role check above was made against, and not
        // from the body.
        profile["clinic_id"] = json::toStd(call.param(QStringLiteral("clinicId")));
        book->profiles.push_back(profile);
        return FakeReply::json({{"id", json::toStd(id)}, {"message", "Doctor profile created"}}, 201);
    });

    platform.onClinic("PUT", QStringLiteral("/online/clinics/{clinicId}/doctors/{profileId}"), [book](LocalPlatform::Call& call) {
        Json* profile = book->find(call.param(QStringLiteral("profileId")));
        if (!profile) return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
        // Keys that were not sent keep their values: a body with only consultation_fee leaves the
        // name alone. The merge is not recursive, so available_timings is replaced whole and must
        // arrive with its complete slots.
        profile->update(profileFields(call.body()));
        return FakeReply::json({{"message", "Profile updated"}});
    });

    platform.onClinic("POST", QStringLiteral("/online/clinics/{clinicId}/doctors/{profileId}/photo"), [book](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("profileId"));
        Json* profile = book->find(id);
        if (!profile) {
            // A profile of the base list the editor has not written yet.
            book->profiles.push_back({{"id", json::toStd(id)}, {"clinic_id", json::toStd(call.param(QStringLiteral("clinicId")))}});
            // Taken after the push, so that photo_path is written into the stored entry and not
            // into a temporary.
            profile = &book->profiles.back();
        }
        // The first file part named "file" decides the request, because both of its outcomes
        // return; parts after it are not looked at.
        for (const MultipartPart& part : call.request.parts) {
            if (part.isFile && part.name == "file") {
                // Decoding serves only as a check: fromData gives a null image for bytes it cannot
                // read. What is stored afterwards is the uploaded data, not a re-encoded picture.
                if (QImage::fromData(part.data).isNull()) return LocalPlatform::error(422, QStringLiteral("The photo is not a picture"));
                // A new photo replaces the one under the same id. The counter is raised before it
                // is used, so with photoVersion at 3 profile "p1" gets "?v=4"; the changed address
                // makes a client that caches by address load the new picture. The photo route
                // itself does not read v.
                book->photos.insert(id, part.data);
                (*profile)["photo_path"] = json::toStd(QStringLiteral("/local-files/doctor-photos/%1?v=%2").arg(id).arg(++book->photoVersion));
                return FakeReply::json({{"message", "Photo uploaded"}});
            }
        }
        // Reached when no part was both a file and named "file", which includes a request without
        // parts.
        return LocalPlatform::error(422, QStringLiteral("No photo was sent"));
    });

    // The photos as public files, fetched without a token like any picture on the web.
    platform.on("GET", QStringLiteral("/local-files/doctor-photos/{profileId}"), [book](LocalPlatform::Call& call) {
        // For an unknown id value() returns an empty array and adds nothing to the map, so the
        // emptiness test below also covers profiles without a photo.
        const QByteArray bytes = book->photos.value(call.param(QStringLiteral("profileId")));
        if (bytes.isEmpty()) return LocalPlatform::error(404, QStringLiteral("No photo"));
        return FakeReply::raw(200, bytes, "image/png");
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online_doctor_profiles", installOnlineDoctorProfileRoutes);
