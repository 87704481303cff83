#pragma once

// The attendance mirror: each care record of the processing month that the
// filters match, with its patient and care data and its actions, codes
// followed by their descriptions. One layout per instrument, A4 portrait.

#include "core/reports/AttendanceFilters.h"
#include "core/reports/Report.h"

#include <memory>

namespace reports {

// Rows of the mirror: a record (level 0) then its actions (level 1), read
// forward once in the caller's transaction. The record rows are counted.
class LinhasEspelho : public FonteDeLinhas {
public:
    virtual bool temLinhas() = 0;
    virtual qint64 registros() const = 0;  // records given so far
};
std::unique_ptr<LinhasEspelho> FonteEspelho(db::Connection &c, const FiltroAtendimentos &filtro);

// TFQrpEspelhoAD / TFQrpEspelhoPSI.
Relatorio RelatorioEspelho(const QString &instrumento);

}  // namespace reports
