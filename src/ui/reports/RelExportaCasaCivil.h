#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TRelExportaCasaCivil;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// The preliminary production extract: the home-care actions of the recent
// processing months, one file per month, into a folder asked at each run.
class TRelExportaCasaCivil : public QDialog {
    Q_OBJECT

public:
    TRelExportaCasaCivil(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TRelExportaCasaCivil() override;

    // "Gerar Arquivo": asks for the folder, then writes the files.
    void GerarArquivoClick();

    // Asks for the destination folder (TFrmSalvarDestino); nullopt when
    // cancelled. Replaceable, so tests answer without the window.
    using PedirPasta = std::function<std::optional<QString>()>;
    void definirPedirPasta(PedirPasta pedir) { m_pedirPasta = std::move(pedir); }

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void mostrarData();
    void ocupar(bool ocupado);

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TRelExportaCasaCivil> ui;
    PedirPasta m_pedirPasta;
    bool m_gerando = false;
};
