#pragma once

#include "ui/widgets/ProgressoJanela.h"

#include "core/app/Rights.h"

#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QTimer;

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmPrincipal;
}

// The main window: menus, toolbar, status panel, and the start-up sequence
// that connects the database before anything becomes usable.
class TFrmPrincipal : public QMainWindow {
    Q_OBJECT

public:
    TFrmPrincipal(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmPrincipal() override;

    // The start-up sequence; false means the program must end (the reason
    // was already shown, or the operator chose to end). Runs once, when the
    // window is first shown.
    bool iniciar();

    // Menu item (or submenu's action) by component name; nullptr when unknown.
    QAction *menuAction(const QString &name) const;
    // Whether the toolbar tab "TabAD" or "TabPSI" is shown.
    bool abaVisivel(const QString &tab) const;
    // The logged-in operator's rights, as read at login.
    const QList<app::Direito> &direitos() const;

    // Reads the session again, then paints the status panel and the caption.
    void Muda_Label_CMP();
    // Starts or stops the reminder that the imported kit is not the processing month's.
    void TratarMensagemKIXUF();
    // Check marks of the imports already done for the processing month.
    void AtualizarMenuImports();
    // Applies the session's S_CONFIG switches: hides the tab and menu item of
    // each switched-off instrument.
    void CarregarConfiguracao();
    // Sets the current instrument and shows its tab by its S_CONFIG switch.
    void DefinirInstrumento(const QString &instrumento);
    // The care-record list of the instrument.
    void abrirListaAtendimentos(const QString &instrumento);

public slots:
    // After the configuration window saved the switches.
    void AplicarConfiguracao(bool ad, bool psi);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void criarMenu();
    // The status panel, the caption and the kit reminder, from the session.
    void pintarPainel();
    void ligarAcoes();
    void aplicarDireitos();
    std::optional<QString> pedirCompetenciaInicial();
    std::optional<QString> pedirLogin();
    // The status-line warning while the master operator keeps its first password.
    void mostrarAvisoSenhaInicial(bool mostrar);
    void setAbaVisivel(QWidget *tab, bool visible);
    void Timer1Timer();

    void abrirConfiguracoes();
    void abrirAjuda();
    void abrirSobre();
    void abrirBancoDados();
    void abrirOperadores();
    void abrirNovaSenha();
    void abrirNovaCompetencia();
    void abrirGestor();
    void abrirImportarKit();
    // The consistency window, which runs the check and shows its report.
    void consistirProducao();
    void abrirBackup();
    void abrirRelatorioErros();
    // The export window, refused without the manager's data.
    void abrirExportacao();
    // Shows one of the imports (postal codes, teams, a production file), then
    // refreshes the import marks.
    void abrirImportacao(QDialog &janela);
    // The production file import window.
    void abrirImportacaoProducao();
    // The consultation window of one "Consultas" item.
    void abrirConsulta(int modo);

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmPrincipal> ui;
    QTimer *m_timer1 = nullptr;
    std::unique_ptr<ProgressoJanela> m_progress;  // start-up work, in the big label
    QHash<QString, QAction *> m_acoes;
    bool m_iniciado = false;
    QLabel *m_avisoSenha = nullptr;
};
