// A bid-like document and its rule document fill the import template; the model is saved and the
// engine loads the file into a fresh model with every value in place.
#include "kjx4xml2ktb.h"
#include "ktbengineutils.h"
#include "ktboperator.h"
#include "ktestsupport.h"
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangeimport_endtoend_test {

namespace {

QStringList rows(IKTBModel *model, const char *table, const QStringList &fields)
{
    QStringList out;
    KTBTablePtr t = ktbf::tableByName(model, QStringLiteral("BusinessDB"), QLatin1String(table));
    for (int i = 0; t && i < t->recordCount(); ++i) {
        KTBRecordPtr r = ktbf::recordAt(t.get(), i);
        QStringList values;
        for (const QString &f : fields)
            values << (r->isNull(f) ? QStringLiteral("-") : r->asString(f));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}
} // namespace

TEST(InterchangeImportEndToEnd, DocumentIntoTemplateAndBackThroughTheEngine)
{
    KTBModelPtr model = KTBOperator()->OpenModel(QStringLiteral(INTERCHANGE_IMPORT_TEMPLATE));
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->SetOptions(xoDropComments);
    doc->LoadFromFile(QStringLiteral(INTERCHANGE_FIXTURES_DIR "/import-bid.xml"));
    TKCE4XML2KTBTransfer transfer(QStringLiteral(INTERCHANGE_FIXTURES_DIR "/import-rule.xml"));
    int imported = 0;
    transfer.OnRecordImported = [&](IKTBRecord *, IXMLNode *) {
        ++imported;
        EXPECT_EQ(model->mode(), 1); // the import runs with the model loading
    };
    ASSERT_TRUE(transfer.Transfer(doc->GetDocumentElement().get(), model.get(), true));
    EXPECT_EQ(model->mode(), 2);
    EXPECT_EQ(imported, 1 + 2 + 3 + 4);
    const QString file = ktest::tempDir() + QStringLiteral("/imported.ktb");
    KTBOperator()->SaveModel(model.get(), file);

    // A fresh model from the file, through the engine directly.
    KTBEnginePtr engine = adoptIntf(GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
    KTBModelPtr loaded = adoptIntf(engine->createModel(false, nullptr));
    queryIntf<IKTBModelPersistent>(loaded.get(), IID_IKTBModelPersistent)->loadFromFile(file, false, 0);

    EXPECT_EQ(rows(loaded.get(), "Project", {"Name", "Area", "Checked"}), QStringList({"教学楼土建|5600.75|True"}));
    EXPECT_EQ(rows(loaded.get(), "Unit", {"UnitID", "Code", "Name"}), QStringList({"1|m3|立方米", "2|t|吨"}));
    EXPECT_EQ(rows(loaded.get(), "Bill", {"BillID", "UnitID", "Code", "Seq", "Qty", "Price", "Done", "Name", "Amount"}),
              QStringList({"0|1|010101003001|1|320.5|26.4|True|立方米：挖沟槽土方|8461.2", "1|1|010501003001|2|64|455|False|立方米：独立基础 C30|29120",
                           "2|2|010515001001|3|12.346|5120.8|-|吨：现浇构件钢筋|63221.3968"}));
    EXPECT_EQ(rows(loaded.get(), "Norm", {"BillID", "Code", "Qty"}), QStringList({"0|A1-27|3.205", "0|A1-45|3.205", "1|A4-5|6.4", "2|A5-2|12.346"}));
    KTBTablePtr bills = ktbf::tableByName(loaded.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    KTBRecordPtr first = ktbf::recordAt(bills.get(), 0);
    EXPECT_EQ(first->expression(QStringLiteral("Formula")), QStringLiteral("Qty*Price*1.1"));
    EXPECT_NEAR(first->asFloat(QStringLiteral("Formula")), 320.5 * 26.4 * 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(first->asFloat(QStringLiteral("When")), 45418.0); // 2024-05-06
}

} // namespace interchangeimport_endtoend_test
