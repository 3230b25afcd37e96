// What can be imported: the four kinds of records, the columns a file may give for each, and
// which column of a file holds which of them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "shared/recordrules.h"

namespace imports {

enum class Kind { Students, Scores, Classes, Courses };

// One column a file may give: the table's column with its rules (shared/recordrules.h: its
// caption, its length, its characters and the words for it left out, as the window that keeps
// it has them), and the other captions a header row may use for it (the screens' grid
// captions among them).
struct Field {
    const shared::Column* column;
    std::vector<const char*> aliases;
};

// The fields of a kind, in the table's column order (courses: the course catalogue's two
// columns, then the class that takes the course).
const std::vector<Field>& Fields(Kind kind);

// "students", "scores", "classes", "courses": the admin tool's words and the settings' keys.
QString KindName(Kind kind);
std::optional<Kind> KindNamed(const QString& name);
// "学生", "成绩", "班级", "课程".
QString KindCaption(Kind kind);

// For each field of the kind, the file's column that holds it, or -1 when none does.
struct Mapping {
    std::vector<int> columns;
    bool headerRow = true;  // the file's first row names its columns and holds no record
};

// The mapping a header row suggests: a cell that is a field's caption, one of its aliases or
// its column name (letter case and blanks around it aside) maps that field. A first row in
// which no cell names a field is taken for a record, and the columns are taken in the
// fields' order.
Mapping GuessMapping(Kind kind, const QStringList& firstRow);

// The message for a mapping that leaves a field out that may not be empty; empty when the
// mapping will do.
QString MappingProblem(Kind kind, const Mapping& mapping);

}  // namespace imports
