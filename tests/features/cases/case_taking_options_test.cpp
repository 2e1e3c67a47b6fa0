// The keyword rules of the case-taking pickers and the merging of the server's options.

#include "features/cases/presentation/case_taking_options.h"
#include "features/cases/presentation/narrative_option_lists.h"

#include <QSet>
#include <QTest>

namespace {

// front() must not be called on an empty list; an empty text makes such a case fail as a readable
// comparison instead.
QString first(const QStringList& list) { return list.isEmpty() ? QString() : list.front(); }

}  // namespace

class CaseTakingOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one complaint and what the three operations make of it. They decide
    // separately, so one complaint can match a keyword for the location and still get the default
    // sensations, as "Bedwetting" does.
    void keywordRules_data() {
        // The first entry of the list each operation gives, or "default" for its default list.
        QTest::addColumn<QString>("complaint");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("sensation");
        QTest::addColumn<QString>("concomitant");
        const QString d = QStringLiteral("default");
        QTest::newRow("empty") << "" << d << d << d;
        QTest::newRow("headache") << "Headache" << "Head" << "Throbbing" << "Nausea / vomiting";
        // The text also holds "pain", which gives "Throbbing" for "Knee pain". Here the gastric
        // rule must come first, so the order of the rules matters.
        QTest::newRow("gastric pain: gas wins everywhere") << "Gastric pain" << "Abdomen" << "Colicky / cramping pain"
                                                           << "Drawing legs up to abdomen";
        QTest::newRow("teething") << "Teething" << "Gums (upper)" << "Painful swelling" << "Profuse drooling / salivation";
        QTest::newRow("bedwetting") << "Bedwetting" << "Bladder" << d << "Unusually deep heavy sleep (hard to wake)";
        // Same results as the "Knee pain" row below, so letter case must not matter.
        QTest::newRow("capitals") << "KNEE PAIN" << "Knee" << "Throbbing" << d;
        QTest::newRow("knee pain") << "Knee pain" << "Knee" << "Throbbing" << d;
        // Keywords match inside words. "Forehead heaviness" gets the location and concomitants of
        // "Headache" but not its sensations.
        QTest::newRow("forehead contains head") << "Forehead heaviness" << "Head" << d << "Nausea / vomiting";
        QTest::newRow("worms") << "Pinworms" << "Anus / rectum" << "Intense itching in anus" << d;
        QTest::newRow("asthma") << "Bronchial asthma" << "Chest" << "Constriction / tightness across chest" << d;
        QTest::newRow("cough: chest location only") << "Cough (dry)" << "Chest" << d << d;
        QTest::newRow("backache: back before pain") << "Backache" << "Lower back (lumbar)" << "Throbbing" << d;
        QTest::newRow("eczema") << "Eczema" << "Face & scalp" << d << d;
        QTest::newRow("tremor") << "Tremors" << "Hands / fingers" << "Rhythmic shaking / trembling" << "Shuffling gait";
        QTest::newRow("tremor disease") << "Parkinson's disease" << "Hands / fingers" << "Rhythmic shaking / trembling"
                                        << "Shuffling gait";
        QTest::newRow("memory") << "Memory weakness" << "Mind / behavior" << d << d;
        // For the sensation, the joint rule comes before the general one for pain; the location
        // has no match and stays at the default.
        QTest::newRow("joint") << "Joint pain" << d << "Deep aching / grinding pain" << d;
        // Gets the same first sensation as the pain rows although the word "pain" is not in it.
        QTest::newRow("neuralgia") << "Trigeminal neuralgia" << d << "Throbbing" << d;
        QTest::newRow("nothing fires") << "Dandruff" << d << d << d;
    }
    void keywordRules() {
        QFETCH(QString, complaint);
        QFETCH(QString, location);
        QFETCH(QString, sensation);
        QFETCH(QString, concomitant);
        // Default lists are compared whole, keyword lists by their first entry. QCOMPARE returns
        // from this lambda and not from the test, so after one mismatch the remaining operations
        // are still checked and reported.
        const auto expect = [](const QStringList& got, const QString& firstEntry, const QStringList& fallback) {
            if (firstEntry == QStringLiteral("default")) QCOMPARE(got, fallback);
            else QCOMPARE(first(got), firstEntry);
        };
        expect(CaseTakingOptions::getLocations(complaint), location, CaseTakingOptions::defaultLocations());
        expect(CaseTakingOptions::getSensations(complaint), sensation, CaseTakingOptions::defaultSensations());
        expect(CaseTakingOptions::getConcomitants(complaint), concomitant, CaseTakingOptions::defaultConcomitants());
    }

    // Guards the built-in lists against entries lost or added by accident. A change made on
    // purpose has to update the number here too.
    void builtInListSizes() {
        QCOMPARE(CaseTakingOptions::defaultLocations().size(), 30);
        QCOMPARE(CaseTakingOptions::defaultSensations().size(), 42);
        QCOMPARE(CaseTakingOptions::defaultConcomitants().size(), 9);
        const QStringList& complaints = NarrativeOptionLists::complaints();
        QCOMPARE(complaints.size(), 325);
        // A set drops repeats, so the same 325 as above proves that no complaint is listed twice.
        QCOMPARE(QSet<QString>(complaints.begin(), complaints.end()).size(), 325);
        QCOMPARE(NarrativeOptionLists::intensity().size(), 4);
        QCOMPARE(NarrativeOptionLists::duration().size(), 12);
        QCOMPARE(NarrativeOptionLists::onset().size(), 2);
        QCOMPARE(NarrativeOptionLists::triggers().size(), 23);
        QCOMPARE(NarrativeOptionLists::frequency().size(), 4);
        QCOMPARE(NarrativeOptionLists::timing().size(), 14);
        QCOMPARE(NarrativeOptionLists::aggravation().size(), 30);
        QCOMPARE(NarrativeOptionLists::amelioration().size(), 20);
        QCOMPARE(NarrativeOptionLists::associated().size(), 12);
    }

    // Starts from lists as the keywords would give them and lays a mixed server reply over them. A
    // list replaces the current one only if it has usable entries.
    void serverOptionsMerge() {
        CaseTakingOptions::MergedLists current;
        current.location = {"Knee"};
        current.sensation = {"Throbbing"};
        current.aggravation = {"Worse walking"};
        current.relatedRubrics = {Json{{"label", "Old rubric"}}};
        current.documentationNotice = QStringLiteral("old");
        // Of the four aggravation entries two survive: the empty label and the entry without a
        // label are dropped, and the number 7 becomes the text "7". The text in place of the
        // concomitants does not spoil the rest of the reply.
        const Json reply = Json::parse(R"({
            "location": [],
            "aggravation": [{"label": "Worse going upstairs"}, {"label": ""}, {"x": 1}, {"label": 7}],
            "concomitants": "not a list",
            "related_rubrics": [{"label": "Extremities, pain, knee"}, 3]
        })");
        const auto server = CaseTakingOptions::readServerOptions(reply);
        QVERIFY(server.has_value());
        const auto merged = CaseTakingOptions::merge(current, *server);
        QCOMPARE(merged.location, QStringList{"Knee"});  // an empty list keeps the keyword list
        // The reply has no sensation key at all, which has the same effect as an empty list.
        QCOMPARE(merged.sensation, QStringList{"Throbbing"});
        QCOMPARE(merged.aggravation, (QStringList{"Worse going upstairs", "7"}));
        // The 3 is not an object and is skipped, and the old rubric is replaced, not added to.
        QCOMPARE(merged.relatedRubrics.size(), size_t(1));
        QVERIFY(!merged.documentationNotice.has_value());  // the server's none replaces the old notice
    }

    // Suggestions follow the opposite rule to the option lists: a reply without them clears the
    // old ones, which belonged to an earlier answer. An empty object is still a valid reply.
    void replyWithoutSuggestionsEmptiesThem() {
        CaseTakingOptions::MergedLists current;
        current.relatedRubrics = {Json{{"label", "Head, pain"}}};
        const auto merged = CaseTakingOptions::merge(current, *CaseTakingOptions::readServerOptions(Json::object()));
        QVERIFY(merged.relatedRubrics.empty());
    }

    void malformedRepliesAreRefused() {
        QVERIFY(!CaseTakingOptions::readServerOptions(Json::array()).has_value());
        // Plain texts where objects with a label belong make the whole reply unusable, whereas a
        // value that is no list at all, as in serverOptionsMerge, is just ignored.
        QVERIFY(!CaseTakingOptions::readServerOptions(Json::parse(R"({"sensation": ["Burning"]})")).has_value());
    }

    void optionsPathEncodesTheComplaint() {
        // The & has to become %26, or it would start a new query parameter and cut the complaint
        // off after "Knee pain". Spaces are written as +.
        QCOMPARE(CaseTakingOptions::optionsPath("c1", "Knee pain & swelling"),
                 QStringLiteral("/clinics/c1/case-taking/options?complaint=Knee+pain+%26+swelling"));
    }
};

QTEST_GUILESS_MAIN(CaseTakingOptionsTest)
#include "case_taking_options_test.moc"
