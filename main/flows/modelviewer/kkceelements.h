#pragma once
// The project elements a model file or a pricing file holds, as the model-table viewer lists them.
#include <QList>
#include <QString>

class KTBModel;

namespace kflows {

struct KProjectElement {
    QString name;
    QList<KProjectElement> children;
};

// A model's elements: the index template's elements (database "DB", table "tb_pbselement") when
// it has that table; otherwise the project's nodes (table "BidNode") or, for a unit, its bill
// titles with their bill items and its measure items.
QList<KProjectElement> modelElements(const KTBModel &model);

// A pricing file's elements: its project's nodes with each unit's elements under the unit; a file
// without a node table lists each of its models under the project name it holds. Empty, with the
// reason in *error, when the file cannot be read. A unit that cannot be read is listed as such and
// named in *warning (when given) with its reason.
QList<KProjectElement> pricingFileElements(const QString &path, QString *error, QString *warning = nullptr);

} // namespace kflows
