#include "ktbenums.h"

namespace {
struct NamedType {
    const char *name;
    uint8_t code;
};

// Lookup order matters: the first equal name wins, and "edtWideString" reads as 12 but is
// never written.
constexpr NamedType kNames[] = {
    {"edtUnknown", edtUnknown},
    {"edtNull", edtNull},
    {"edtNullList", edtNullList},
    {"edtInteger", edtInteger},
    {"edtFloat", edtFloat},
    {"edtString", edtString},
    {"edtBoolean", edtBoolean},
    {"edtDateTime", edtDateTime},
    {"edtInterface", edtInterface},
    {"edtWideString", edtString},
    {"edtInt64", edtInt64},
    {"edtUInt64", edtUInt64},
    {"edtGUID", edtGUID},
    {"edtBlob", edtBlob},
    {"edtIntegerList", edtIntegerList},
    {"edtFloatList", edtFloatList},
    {"edtStringList", edtStringList},
    {"edtBooleanList", edtBooleanList},
    {"edtDateTimeList", edtDateTimeList},
    {"edtInterfaceList", edtInterfaceList},
    {"edtInt64List", edtInt64List},
    {"edtUInt64List", edtUInt64List},
    {"edtGUIDList", edtGUIDList},
    {"edtIntegerProvider", edtIntegerProvider},
    {"edtFloatProvider", edtFloatProvider},
    {"edtStringProvider", edtStringProvider},
    {"edtBooleanProvider", edtBooleanProvider},
    {"edtDateTimeProvider", edtDateTimeProvider},
    {"edtInt64Provider", edtInt64Provider},
    {"edtBlobProvider", edtBlobProvider},
    {"edtGUIDProvider", edtGUIDProvider},
    {"edtUInt64Provider", edtUInt64Provider},
    {"edtIntegerProviderList", edtIntegerProviderList},
    {"edtFloatProviderList", edtFloatProviderList},
    {"edtStringProviderList", edtStringProviderList},
    {"edtBooleanProviderList", edtBooleanProviderList},
    {"edtDateTimeProviderList", edtDateTimeProviderList},
    {"edtInt64ProviderList", edtInt64ProviderList},
    {"edtBlobProviderList", edtBlobProviderList},
    {"edtGUIDProviderList", edtGUIDProviderList},
    {"edtUInt64ProviderList", edtUInt64ProviderList},
    {"edtModel", edtModel},
    {"edtDatabase", edtDatabase},
    {"edtTable", edtTable},
    {"edtRecord", edtRecord},
    {"edtField", edtField},
    {"edtData", edtData},
    {"edtView", edtView},
    {"edtDatabaseDynArray", edtDatabaseDynArray},
    {"edtTableDynArray", edtTableDynArray},
    {"edtRecordDynArray", edtRecordDynArray},
};
} // namespace

uint8_t strToExprDataType(const QString &text)
{
    for (const NamedType &n : kNames) {
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.code;
    }
    return edtUnknown;
}

QString exprDataTypeToStr(uint8_t code)
{
    for (const NamedType &n : kNames) {
        if (n.code == code)
            return QString::fromLatin1(n.name);
    }
    return QStringLiteral("edtUnknown");
}
