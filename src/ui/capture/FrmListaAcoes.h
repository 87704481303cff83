#pragma once

#include "core/capture/CaptureContext.h"
#include "core/domain/CareRecordList.h"

#include <QDialog>
#include <memory>

class ModeloLista;
class QLineEdit;
class QStandardItemModel;

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace consistency {
class ClsConsistencia;
}

namespace Ui {
class TFrmListaAcoes;
}

// The care records of one instrument: the list of a month (or of the typed
// filters), the actions of the selected record, and the ways into the entry
// window: a new record or a continuation ("Incluir", F3) and a stored one
// (double-click, Enter, "Editar"). Its only own write is the deletion of the
// listed records with errors.
class TFrmListaAcoes : public QDialog {
    Q_OBJECT

public:
    TFrmListaAcoes(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmListaAcoes() override;

    // Runs the list modally until the operator leaves it; a visit to the
    // entry window hides it meanwhile without ending it.
    int executar();

    ModeloLista *modelo() const { return m_modelo; }
    // The hand-over to the entry window, as last prepared.
    const capture::ContextoCaptura &contexto() const { return m_ctx; }

    // The one sort direction of the run: every title click reverses it.
    static bool s_ordemAscendente;

public slots:
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Ativar();
    void LimparFiltros();
    void LimparChaveAtual();
    void ListarAtendimentos(const QString &competencia);
    void FiltrarAtendimentos(bool competenciaDoMovimentoSeVazio = false);
    domain::FiltroLista filtroDosCampos(bool competenciaDoMovimentoSeVazio) const;
    bool listar(const domain::FiltroLista &filtro, const domain::OrdemLista &ordem, bool contar);
    void ordenarPor(int coluna);
    void linhaAtualMudou();
    void ListarAcoes();
    void abrirRegistroSelecionado();
    void CarregarRegistroAtual(const domain::AtendimentoLido &lido);
    void abrirEntrada();
    void mostrarErros();
    void pedirContinuidade();
    void IncluirClicado();
    void prepararPacienteNovo(const QString &identificador);
    void IncluirAtendimentoAd();
    void IncluirAtendimentoPsi();
    void mostrarChave(const QString &competencia, const QString &estabelecimento, const QString &identificador,
                      const QString &inicio);
    void ExcluirClicado();
    void filtroDeErros(bool comErros);
    void localizarPaciente();
    void aoMudarFoco(QWidget *antigo, QWidget *novo);
    bool regraEstabelecimento();
    void regraIdentificador();
    bool regraInicio();
    void cancelar();
    void falha(const QString &contexto, const QString &texto);
    int linhaSelecionada() const;
    QString identificadorDoCampo() const;

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmListaAcoes> ui;
    std::unique_ptr<consistency::ClsConsistencia> m_engine;
    ModeloLista *m_modelo;
    QStandardItemModel *m_acoes;
    capture::ContextoCaptura m_ctx;
    domain::FiltroLista m_filtro;  // of the list shown
    domain::OrdemLista m_ordem;
    bool m_pedidoContinuidade = false;
    bool m_emRegra = false;
    bool m_localizarAberto = false;
    bool m_entradaAberta = false;
    bool m_reabrir = false;  // the modal run was ended by hiding the list for the entry window
};
