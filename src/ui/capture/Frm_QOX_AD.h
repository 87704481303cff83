#pragma once

#include "core/capture/CaptureContext.h"
#include "core/capture/Visit.h"
#include "core/reference/Lookups.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class ModeloAcoes;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class TFrm_QOX_AD;
}

// The entry window of one care record, for both instruments: the patient, the
// attendance, the actions and the stored errors. Each field's rule runs when
// the focus leaves it; each action is written at once inside the visit, which
// Gravar commits with the header, the registry and the check. Nothing it
// holds reaches the database without Gravar or Excluir, and it only closes
// through its buttons.
class TFrm_QOX_AD : public QDialog {
    Q_OBJECT

public:
    // The national patient-card registration page BtnCartao opens.
    static const QString kEnderecoCartao;

    enum class EstadoAcao { Ocioso, Incluindo, Alterando };

    TFrm_QOX_AD(db::Connection &c, base::Notifier &n, capture::ContextoCaptura &ctx, QWidget *parent = nullptr);
    ~TFrm_QOX_AD() override;

    EstadoAcao estadoAcao() const { return m_estado; }
    // Something typed or written that neither Gravar nor Excluir has kept.
    bool pendente() const;
    ModeloAcoes *modeloAcoes() const { return m_modelo; }

public slots:
    // Escape does nothing: the window closes through its buttons.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Activation, once, at the first showing.
    void Ativar();
    void CarregarAtendimento();
    void MostrarDescricoes();
    void CarregarPacienteCadastrado();
    void preencherPaciente();  // the patient's fields from the record
    void BloquearCampos(const QString &modo);
    void AjustarInstrumento();
    void MostrarErrosGravados(const QList<domain::ErroGravado> &erros);

    // The field rules.
    enum Pulo : unsigned { PulaSair = 1, PulaGravar = 2, PulaLimpar = 4 };
    void regra(QWidget *campo, unsigned pulo, std::function<void(QWidget *receptor)> executar);
    void RegistrarRegras();
    void RegistrarMudancas();
    void aoMudarFoco(QWidget *antigo, QWidget *novo);
    bool perguntar(QLineEdit *campo, int codigo, char estilo, const QString &complemento = {},
                   bool devolverFoco = true);
    void focar(QWidget *w);
    void normal(QWidget *w);
    void erro(QWidget *w);
    void protegido(const QString &contexto, const std::function<void()> &trabalho);
    void regraCep(bool perguntar);
    void regraNacionalidade(bool perguntar);
    void regraRacaCor(bool perguntar, bool focarEtnia);
    void regraTipoLogradouro(bool perguntar);
    void ajustarPaginaEquipe();

    // Lookups.
    bool localizar(int modo, QLineEdit *campo, QLabel *painel, bool soCodigo = false,
                   QHash<QString, QString> *valores = nullptr);
    reference::ContextoConsulta contextoConsulta() const;
    void LocalizarItem(QWidget *campo);
    void localizarEtnia();
    void localizarDestino();
    void localizarAcao();
    void localizarCbo();
    void localizarCidAcao();
    void localizarEquipe(bool porIne);

    // Actions.
    void CarregarAcoes();
    void CarregarServicos(const QString &servico, const QString &servicoDaLinha = {});
    void CarregarClassificacoes(const QString &servico);
    void LiberarCamposAcao();
    void EntrarEdicaoAcao(EstadoAcao estado);
    void LimparCamposAcao();
    void limparValoresAcao();
    void MostrarDescricoesAcao();
    void IncluirClicado();
    void AlterarClicado();
    void ExcluirAcaoClicado();
    void LimparClicado();
    bool ConfirmarInclusao();
    bool ConfirmarAlteracao();
    bool ValidarAcao();
    domain::AcaoGravada acaoDoFormulario() const;
    domain::RegistroAcao acaoParaRegras(const domain::AcaoGravada &a) const;
    int linhaAtual() const;

    // The record.
    domain::RegistroAtendimento CopiarFormularioParaRegistro() const;
    void GravarClicado();
    void PendenciasClicado();
    void ExcluirAtendimentoClicado();
    void FecharClicado();
    void pintarMarcas();
    void sair();

    QString competencia() const;  // the record's work month, "YYYYMM"
    QString movimento() const { return m_ctx.CompetenciaMovimento; }
    domain::ChaveAtendimento chave() const;
    bool psi() const { return m_ctx.InstrumentoAtual == QLatin1String("PSI"); }

    db::Connection &m_c;
    base::Notifier &m_n;
    capture::ContextoCaptura &m_ctx;
    std::unique_ptr<Ui::TFrm_QOX_AD> ui;
    capture::VisitaAtendimento m_visita;
    ModeloAcoes *m_modelo;

    struct Regra {
        unsigned pulo = 0;
        std::function<void(QWidget *)> executar;
    };
    QHash<QWidget *, Regra> m_regras;
    QHash<QWidget *, std::function<void()>> m_consultas;  // F1 and the lookup buttons

    EstadoAcao m_estado = EstadoAcao::Ocioso;
    QString m_modoBloqueio;
    QString m_marca = QStringLiteral("N");  // the error mark of the last action check
    bool m_acaoConsistente = true;
    QString m_noAutorizacao;  // the record's authorization number
    QString m_linhaAlterada;  // the handle of the action being altered
    domain::AcaoGravada m_acaoAlterada;
    bool m_ativado = false;
    bool m_emRegra = false;
    bool m_movendoFoco = false;
    bool m_localizarAberto = false;
    bool m_editado = false;  // the clerk changed something since the window opened
    bool m_saindo = false;
};
