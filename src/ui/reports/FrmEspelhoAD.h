#pragma once

#include "core/reports/AttendanceFilters.h"
#include "ui/reports/ListasDeFiltro.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmEspelhoAD;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// The filters of the attendance mirror; "Imprimir" previews the records of
// the processing month they match, in the chosen instrument's layout.
class TFrmEspelhoAD : public QDialog {
    Q_OBJECT

public:
    TFrmEspelhoAD(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmEspelhoAD() override;

    // Refills the filter lists for the instrument chosen.
    void CbInstrumentoChange();
    void ImprimirClick();

private:
    void carregarCombos(const QString &instrumento);
    ListasDaJanela listasDaJanela() const;

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmEspelhoAD> ui;
};
