#pragma once

#include "core/reports/AttendanceList.h"

#include "ui/reports/ListasDeFiltro.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TFrmRel_RelacaoAtendimentos;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// The filters of the attendance list and its output: the printed report, a
// text file or a spreadsheet. The lists take typed text as well as their items.
class TFrmRel_RelacaoAtendimentos : public QDialog {
    Q_OBJECT

public:
    TFrmRel_RelacaoAtendimentos(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmRel_RelacaoAtendimentos() override;

    // Refills the filter lists for the instrument chosen; their texts stay.
    void CbInstrumentoChange();
    void ImprimirClick();

    // Asks where the file goes (the save dialog); empty when cancelled.
    // Replaceable, so tests answer without a dialog.
    using PedirArquivo = std::function<QString(reports::FormatoArquivo)>;
    void definirPedirArquivo(PedirArquivo pedir) { m_pedirArquivo = std::move(pedir); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void carregarCombos(const QString &instrumento);
    ListasDaJanela listasDaJanela() const;
    reports::FiltroAtendimentos filtro(const QString &instrumento) const;
    void gravarArquivo(const reports::FiltroAtendimentos &f, reports::FormatoArquivo formato);
    void ocupar(bool ocupado);

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmRel_RelacaoAtendimentos> ui;
    PedirArquivo m_pedirArquivo;
    bool m_gravando = false;
};
