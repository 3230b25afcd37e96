/*
 * Turns the findings of the schema check into Chinese lines for the operator. Each finding's type
 * word is first looked up in a small caption table, then its kind picks a sentence template that
 * is filled with the caption and the name. A list of findings becomes one text joined by line
 * breaks, with none after the last.
 */
#include "shared/schematext.h"

#include <QStringList>

#include "base/text.h"

namespace shared {

namespace {

using Kind = data::SchemaFinding::Kind;

constexpr auto kForeign = "%1 %2%3不是本程序的";
constexpr auto kOnTable = "（数据表 %1 上）";
constexpr auto kNotATable = "%1 是%2，不是数据表";
constexpr auto kMissing = "缺少本程序的%1 %2";
constexpr auto kAltered = "本程序的%1 %2 被改动过";

struct TypeCaption {
    const char* type;
    const char* caption;
};
constexpr TypeCaption kTypes[] = {
    {"table", "数据表"}, {"view", "视图"}, {"trigger", "触发器"}, {"index", "索引"}};

QString Caption(const QString& type) {
    for (const TypeCaption& t : kTypes)
        if (type == QLatin1String(t.type)) return base::Text(t.caption);
    // A type word outside the table is shown as it came, so the sentence still names something.
    return type;
}

}  // namespace

QString DescribeSchemaFinding(const data::SchemaFinding& finding) {
    const QString type = Caption(finding.type);
    switch (finding.kind) {
        case Kind::Foreign: {
            const bool onTable =
                finding.type == QLatin1String("trigger") || finding.type == QLatin1String("index");
            // All texts go into one arg call: chained calls would fill a %2 or %3 that happened to
            // stand in a name. A foreign view x has no table part and gets a space there: 视图 x
            // 不是本程序的.
            return base::Text(kForeign).arg(
                type, finding.name,
                onTable ? base::Text(kOnTable).arg(finding.table) : QStringLiteral(" "));
        }
        case Kind::NotATable:
            return base::Text(kNotATable).arg(finding.name, type);
        case Kind::Missing:
            return base::Text(kMissing).arg(type, finding.name);
        case Kind::Altered:
            return base::Text(kAltered).arg(type, finding.name);
    }
    return {};
}

QString DescribeSchemaFindings(const QList<data::SchemaFinding>& findings) {
    QStringList lines;
    for (const data::SchemaFinding& finding : findings) lines << DescribeSchemaFinding(finding);
    return lines.join(u'\n');
}

}  // namespace shared
