#include "data/runquery.h"

// The failures' status texts. What a failure means to the clerk is its kind's (failure.h);
// RunQuery itself is the current database's (database.cpp).

#include "data/failure.h"

namespace data {

QString FailureStatus(const QString& detail) { return QString::fromUtf8(kFailurePrefix) + detail; }

QString FailureStatus(const Failure& failure) { return FailureStatus(failure.Description()); }

bool IsFailure(const QString& status) {
    return status.startsWith(QString::fromUtf8(kFailurePrefix));
}

}  // namespace data
