// The row model of the card lists: a delegate asking for a row the model no longer has (or an
// index of another model) reads an empty record, never past the rows.

#include "core/widgets/json_row_model.h"

#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

namespace {

class NamesModel : public JsonRowModel {
public:
    using JsonRowModel::JsonRowModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.row() >= rowCount()) return {};
        return json::str(record(index.row()), "name");
    }
};

std::vector<Json> rows(std::initializer_list<const char*> names) {
    std::vector<Json> out;
    for (const char* name : names) out.push_back(Json{{"name", name}});
    return out;
}

}  // namespace

class JsonRowModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewReplyReplacesEveryRow() {
        NamesModel model;
        model.setRows(rows({"Asha", "Ravi", "Noor"}));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRows(rows({"Meera"}));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(json::str(model.record(0), "name"), QStringLiteral("Meera"));
        QCOMPARE(model.rowCount(model.index(0)), 0);  // a flat list: rows have no children
    }

    void aDelegateReadsOnlyRowsTheModelHas() {
        NamesModel model;
        model.setRows(rows({"Asha", "Ravi"}));
        QCOMPARE(json::str(JsonRowModel::recordAt(model.index(1)), "name"), QStringLiteral("Ravi"));
        // An index kept from before a shorter reply.
        const QModelIndex stale = model.index(1);
        model.setRows(rows({"Noor"}));
        QVERIFY(JsonRowModel::recordAt(stale).empty());
        QVERIFY(JsonRowModel::recordAt(QModelIndex()).empty());
        QStringListModel other({QStringLiteral("x")});
        QVERIFY(JsonRowModel::recordAt(other.index(0)).empty());
        QVERIFY(JsonRowModel::recordAt(other.index(0)).is_object());
    }
};

QTEST_MAIN(JsonRowModelTest)
#include "json_row_model_test.moc"
