// Scenes of the session as a whole: what the user sees when the system keyring cannot keep a
// sign-in.

#include "app/root_router.h"
#include "scene_input.h"
#include "scenes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

// Searches from the top-level window, so a field is found on whichever page the router has put
// there. A missing field is skipped silently, and the later steps then run without its text.
void typeInto(QWidget* root, const char* field, const QString& text) {
    if (auto* edit = root->window()->findChild<QLineEdit*>(QString::fromLatin1(field))) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
}

using SceneInput::press;

}  // namespace

VELMORA_SCENE(.name = "signin-not-remembered",
              .description = "Patient signed in while the system keyring refuses: the one notice over the home",
              .prepare =
                  [](TestServices& env) {
                      // Set before anything is typed, so that the keyring already refuses when the
                      // sign-in tries to store its tokens.
                      env.secrets->setFailing(true);
                      env.startSignedOut();
                      env.server.on("POST", QStringLiteral("/auth/login/request-otp"), FakeReply::json(Json{{"message", "sent"}}));
                      // Second half of the sign-in: the code is exchanged for tokens. User id,
                      // name and role agree with the /auth/me reply below, so both describe the
                      // same patient.
                      env.server.on("POST", QStringLiteral("/auth/login/verify-otp"),
                                    FakeReply::json(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"user_id", "p1"},
                                                         {"full_name", "Asha Verma"}, {"system_role", "patient"}}));
                      env.server.on("GET", QStringLiteral("/auth/me"),
                                    FakeReply::json(Json{{"id", "p1"}, {"full_name", "Asha Verma"}, {"system_role", "patient"}}));
                  },
              .build = [](TestServices& env) -> QWidget* { return new RootRouter(env.services()); },
              .interact =
                  [](QWidget* router, TestServices&) {
                      typeInto(router, "loginIdField", QStringLiteral("asha@example.in"));
                      typeInto(router, "loginPasswordField", QStringLiteral("Secret#2026"));
                      // The same button submits both steps: here it sends the credentials, and
                      // after the code is typed it sends the code.
                      press(router, "loginMainButton");
                      // The code field belongs to the next step, so the reply to the first request
                      // has to be handled before it can be filled.
                      QTest::qWait(400);
                      typeInto(router, "loginOtpField", QStringLiteral("482193"));
                      press(router, "loginMainButton");
                      // Leaves time for the verification, the refused storing of the tokens and
                      // the change to the home.
                      QTest::qWait(600);
                  });
