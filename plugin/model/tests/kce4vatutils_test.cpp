// The VAT tax-method test over generated models.
#include "kfixturedescription.h"
#include "model/kce4vatutils.h"

#include "kvnexception.h"
#include <gtest/gtest.h>

namespace kce4vatutils_test {

// Puts the given table text after the table Other, so it must be empty or begin with a comma to
// keep the JSON valid. A model that fails to load is reported here but still returned, so callers
// check intf() before they use it.
KTBModel modelWith(const char *optionTable)
{
    const QString text = QStringLiteral(R"({"models": {"m": {"databases": [{"name": "BusinessDB", "tables": [
        {"name": "Other", "fields": [{"name": "OtherID", "kind": "key"}]}%1]}]}}})")
                             .arg(QString::fromUtf8(optionTable));
    QString error;
    KTBModel model = kfixture::modelFromText(text, QStringLiteral("m"), &error);
    EXPECT_TRUE(model.intf()) << error.toStdString();
    return model;
}

// The cases run from no Option table, through one without the TaxMethod field, to the values 0, 1
// and 2, of which 1 alone counts.
TEST(KCE4VATUtils, OnlyTaxMethodOneOfTheOptionTableIsTheVatMethod)
{
    const struct {
        const char *table;
        bool vat;
    } cases[] = {
        {"", false},
        {R"(, {"name": "Option", "kind": "property", "fields": [{"name": "EstiType", "type": "integer"}], "rows": [[1]]})", false},
        {R"(, {"name": "Option", "kind": "property", "fields": [{"name": "TaxMethod", "type": "integer"}], "rows": [[0]]})", false},
        {R"(, {"name": "Option", "kind": "property", "fields": [{"name": "TaxMethod", "type": "integer"}], "rows": [[1]]})", true},
        {R"(, {"name": "Option", "kind": "property", "fields": [{"name": "TaxMethod", "type": "integer"}], "rows": [[2]]})", false},
    };
    for (const auto &c : cases) {
        KTBModel model = modelWith(c.table);
        ASSERT_TRUE(model.intf());
        try {
            EXPECT_EQ(TKCE4VATUtils::IsVATTaxMethod(model.intf(), QStringLiteral("BusinessDB")), c.vat) << c.table;
        } catch (const KVNException &e) {
            ADD_FAILURE() << e.message().toStdString() << c.table;
        }
        // An unknown database answers false, even in the model whose TaxMethod is 1.
        EXPECT_FALSE(TKCE4VATUtils::IsVATTaxMethod(model.intf(), QStringLiteral("NoSuchDB"))) << c.table;
    }
    // A null model is answered with false too, before any table is looked for.
    EXPECT_FALSE(TKCE4VATUtils::IsVATTaxMethod(nullptr, QStringLiteral("BusinessDB")));
}

} // namespace kce4vatutils_test
