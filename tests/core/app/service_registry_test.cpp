/*
 * Checks a registry that hands out one object per type: objects given ready made, objects made by
 * a factory on first look-up, a look-up that finds nothing, the order of destruction, and
 * replacing an entry. The small service types report to static counters shared by the tests, so a
 * test resets the counter it compares before using it.
 */
#include "core/app/service_registry.h"

#include <QTest>

namespace {
struct Counter {
    static inline int made = 0;
    static inline QStringList destroyed;
};
struct Base {
    explicit Base(QString n) : name(std::move(n)) {}
    virtual ~Base() { Counter::destroyed << name; }
    QString name;
};
struct Early : Base {
    Early() : Base(QStringLiteral("early")) {}
};
// Keeps a reference to Early and reads it in its destructor, so a wrong order of destruction shows
// in the check there as well as in the recorded names.
struct Late : Base {
    explicit Late(Early& e) : Base(QStringLiteral("late")), early(e) { ++Counter::made; }
    ~Late() override { QVERIFY(early.name == QLatin1String("early")); }  // still alive
    Early& early;
};
}  // namespace

class ServiceRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lazyEntriesAreMadeOnceOnFirstLookUp() {
        Counter::made = 0;
        ServiceRegistry r;
        r.provide(std::make_unique<Early>());
        r.provideLazy<Late>([](ServiceRegistry& reg) { return std::make_unique<Late>(reg.get<Early>()); });
        QVERIFY(!r.isMade<Late>());
        QCOMPARE(Counter::made, 0);
        Late* first = &r.get<Late>();
        Late* second = r.find<Late>();
        QCOMPARE(first, second);
        QCOMPARE(Counter::made, 1);
        QVERIFY(r.isMade<Late>());
    }

    void missingTypeIsAProgrammingError() {
        ServiceRegistry r;
        QVERIFY(r.find<Early>() == nullptr);
        // The two look-ups differ on a missing type: find answers null, get throws.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, r.get<Early>());
    }

    void ownedObjectsAreDestroyedInReverseOrderOfCreation() {
        Counter::destroyed.clear();
        {
            ServiceRegistry r;
            r.provide(std::make_unique<Early>());
            r.provideLazy<Late>([](ServiceRegistry& reg) { return std::make_unique<Late>(reg.get<Early>()); });
            // Looked up only to have Late made; a lazy entry nobody asks for would leave no "late"
            // in the list.
            r.get<Late>();
        }
        QCOMPARE(Counter::destroyed, (QStringList{QStringLiteral("late"), QStringLiteral("early")}));
    }

    void aTestCanReplaceAnEntryWithAFake() {
        ServiceRegistry r;
        r.provide<Base>(std::make_unique<Base>(QStringLiteral("real")));
        r.provide<Base>(std::make_unique<Base>(QStringLiteral("fake")));
        QCOMPARE(r.get<Base>().name, QStringLiteral("fake"));
    }
};

QTEST_GUILESS_MAIN(ServiceRegistryTest)
#include "service_registry_test.moc"
