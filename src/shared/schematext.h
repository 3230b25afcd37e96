#pragma once

#include <QList>
#include <QString>

#include "data/schemacheck.h"

namespace shared {

// What a database file holds besides the program's schema, one line each, in the office's
// words: "触发器 x（数据表 student_Form 上）不是本程序的", "student_Form 是视图，不是数据表".
QString DescribeSchemaFinding(const data::SchemaFinding& finding);
QString DescribeSchemaFindings(const QList<data::SchemaFinding>& findings);

}  // namespace shared
