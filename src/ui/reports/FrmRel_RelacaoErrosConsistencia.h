#pragma once

#include "core/reports/ErrorReport.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TFrmRel_RelacaoErrosConsistencia;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// The filters of the consistency error report; "Imprimir" shows the report.
class TFrmRel_RelacaoErrosConsistencia : public QDialog {
    Q_OBJECT

public:
    TFrmRel_RelacaoErrosConsistencia(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmRel_RelacaoErrosConsistencia() override;

    // Builds the report of the filters and shows it; says so when no row
    // matches or a date is wrong.
    void ImprimirClick();

private:
    std::optional<reports::FiltroErros> filtro();

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmRel_RelacaoErrosConsistencia> ui;
};
