#include "ui/capture/Frm_QOX_AD.h"
#include "ui_Frm_QOX_AD.h"

#include "core/base/Notifier.h"
#include "core/capture/EntryRules.h"
#include "core/db/Error.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"
#include "ui/capture/ModeloAcoes.h"
#include "ui/reference/FrmLocalizar.h"
#include "ui/reference/ModeloConsulta.h"
#include "ui/widgets/CamposTexto.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QUrl>

using namespace domain;

const QString TFrm_QOX_AD::kEnderecoCartao = QStringLiteral("https://cns.saude.gov.br/novocartao/");

namespace {

const QString kDesejaContinuar = QStringLiteral("Deseja continuar?");

QString apar(const QLineEdit *e) { return e->text().trimmed(); }

// Zeros on the left up to n; a blank value stays blank.
QString zeros(const QString &texto, int n)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? t : CompletarAEsquerda(t, n, QStringLiteral("0"));
}

QString digitos(const QString &texto)
{
    QString out;
    for (QChar ch : texto)
        if (ch.isDigit())
            out += ch;
    return out;
}

// A date field ("DD/MM/YYYY", "//" when blank) in its stored form; the digits
// of a date that cannot be real are kept in order, for the check to mark.
QString anoMesDia(const QLineEdit *e)
{
    const QString d = digitos(e->text());
    if (d.size() != 8)
        return {};
    return d.mid(4, 4) + d.mid(2, 2) + d.left(2);
}

// A stored date for a date field.
QString diaMesAno(const QString &armazenada)
{
    const QString d = armazenada.trimmed();
    if (d.size() != 8 || digitos(d) != d)
        return {};
    return d.mid(6, 2) + u'/' + d.mid(4, 2) + u'/' + d.left(4);
}

bool temDigitos(const QLineEdit *e) { return !digitos(e->text()).isEmpty(); }

QString codigoDoItem(const QComboBox *cb)
{
    return cb->currentIndex() < 0 ? QString() : zeros(cb->currentText().left(3), 3);
}

int itemComCodigo(const QComboBox *cb, const QString &codigo)
{
    for (int i = 0; i < cb->count(); ++i)
        if (cb->itemText(i).left(3) == codigo)
            return i;
    return -1;
}

void aviso(base::Notifier &n, const QString &texto) { base::MostrarMensagem(n, texto, QStringLiteral("AVISO"), 1); }

}  // namespace

TFrm_QOX_AD::TFrm_QOX_AD(db::Connection &c, base::Notifier &n, capture::ContextoCaptura &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_c(c), m_n(n), m_ctx(ctx), ui(std::make_unique<Ui::TFrm_QOX_AD>()), m_visita(c, n, ctx.CompetenciaMovimento),
      m_modelo(new ModeloAcoes(this))
{
    ui->setupUi(this);
    if (m_ctx.TREGISTRO_AD.TP_INSTRUMENTO.trimmed().isEmpty())
        m_ctx.TREGISTRO_AD.TP_INSTRUMENTO = m_ctx.InstrumentoAtual;
    ui->GrdProcedimento->setModel(m_modelo);
    ui->GrdProcedimento->horizontalHeader()->setStretchLastSection(true);
    ui->GrdProcedimento->verticalHeader()->hide();

    // The typing rule of every field (a paste obeys it too).
    struct Campo {
        QLineEdit *e;
        int n;
        bool misto;
        QString extras;
    };
    for (const Campo &f : {Campo{ui->EdtProtuarioPaciente, 7, false, {}},
                           Campo{ui->EdtNomePaciente, 30, false, {}},
                           Campo{ui->EdtSexo, 1, false, {}},
                           Campo{ui->EdtNacionalidadePaciente, 3, false, {}},
                           Campo{ui->EdtRacaCor, 2, false, {}},
                           Campo{ui->EdtEtniaPaciente, 4, false, {}},
                           Campo{ui->EdtMaePaciente, 30, false, {}},
                           Campo{ui->EdtRespPaciente, 30, false, {}},
                           Campo{ui->edtLogradouro, 3, false, {}},
                           Campo{ui->EdtEnderecoPaciente, 30, false, {}},
                           Campo{ui->EdtNumeroPaciente, 5, false, {}},
                           Campo{ui->EdtComplPaciente, 10, false, {}},
                           Campo{ui->edtBairro, 30, false, {}},
                           Campo{ui->EdtTelCelPaciente, 11, false, {}},
                           Campo{ui->EdtTelResPaciente, 11, false, {}},
                           Campo{ui->edtEmail, 40, false, QStringLiteral("@._-")},
                           Campo{ui->EdtSituacaoRua, 1, false, {}},
                           Campo{ui->EdtOrigem, 2, false, {}},
                           Campo{ui->EdtDestino, 2, false, {}},
                           Campo{ui->EdtCIDPrincipal1, 4, false, {}},
                           Campo{ui->EdtCIDCausas, 4, false, {}},
                           Campo{ui->EdtCESF, 1, false, {}},
                           Campo{ui->QUEX_ESF, 7, false, {}},
                           Campo{ui->EdtAcao, 10, true, {}},
                           Campo{ui->EdtCIDPrincipal2, 4, false, {}},
                           Campo{ui->EdtCNSProf, 15, false, {}},
                           Campo{ui->EdtArea, 4, false, {}},
                           Campo{ui->EdtSequencia, 8, false, {}},
                           Campo{ui->EdtIne, 10, true, {}}})
        PrepararCampoTeclado(f.e, f.n, f.misto, f.extras);
    // No character filter but upper case and the length.
    PrepararCampoMaiusculo(ui->EdtCboProcedimento, 6);
    PrepararCampoMaiusculo(ui->EdtLocalRealizacao, 1);
    for (QLineEdit *e : {ui->EdtQtdProcedimento, ui->EdtNumeroJavu}) {
        const int n = e->maxLength();
        e->setMaxLength(32767);
        PrepararCampoDigitos(e, n);
    }

    // Every edit of the two record pages counts as unsaved work.
    for (QWidget *pagina : {ui->TbsPaciente, ui->TbsSolicitacaoAutorizacao}) {
        for (QLineEdit *e : pagina->findChildren<QLineEdit *>())
            connect(e, &QLineEdit::textEdited, this, [this] { m_editado = true; });
        for (QCheckBox *ck : pagina->findChildren<QCheckBox *>())
            connect(ck, &QCheckBox::clicked, this, [this] { m_editado = true; });
    }

    RegistrarRegras();
    RegistrarMudancas();

    // The lookups, by their buttons and by F1 in their fields.
    auto consulta = [this](QAbstractButton *botao, QLineEdit *campo, std::function<void()> abrir) {
        connect(botao, &QAbstractButton::clicked, this, abrir);
        m_consultas.insert(campo, abrir);
    };
    consulta(ui->BtnNacionalidade, ui->EdtNacionalidadePaciente,
             [this] { localizar(6, ui->EdtNacionalidadePaciente, ui->PnlNacionalidadePaciente); });
    consulta(ui->BtnRacaCor, ui->EdtRacaCor, [this] { localizar(14, ui->EdtRacaCor, ui->PnlRacaCor); });
    consulta(ui->BtnEtnia, ui->EdtEtniaPaciente, [this] { localizarEtnia(); });
    consulta(ui->BtnLogradouro, ui->edtLogradouro, [this] { localizar(18, ui->edtLogradouro, ui->pnlLogradouro); });
    consulta(ui->BtnOrigemPaciente, ui->EdtOrigem, [this] { localizar(16, ui->EdtOrigem, ui->PnlOrigem); });
    consulta(ui->BtnDestino, ui->EdtDestino, [this] { localizarDestino(); });
    consulta(ui->BtnCidPrimario, ui->EdtCIDPrincipal1,
             [this] { localizar(0, ui->EdtCIDPrincipal1, ui->PnlCIDPrincipal); });
    consulta(ui->BtnCIDCausas, ui->EdtCIDCausas, [this] { localizar(0, ui->EdtCIDCausas, ui->PnlCiDCausas); });
    consulta(ui->BtnAcao, ui->EdtAcao, [this] { localizarAcao(); });
    consulta(ui->BtnCBO, ui->EdtCboProcedimento, [this] { localizarCbo(); });
    consulta(ui->BtnCNSProf, ui->EdtCNSProf, [this] { localizar(7, ui->EdtCNSProf, nullptr, true); });
    consulta(ui->BtnCIDPrincipal2, ui->EdtCIDPrincipal2, [this] { localizarCidAcao(); });
    consulta(ui->BtnEquipe, ui->EdtArea, [this] { localizarEquipe(false); });
    m_consultas.insert(ui->EdtSequencia, [this] { localizarEquipe(false); });
    consulta(ui->BtnIne, ui->EdtIne, [this] { localizarEquipe(true); });

    // Buttons.
    connect(ui->BtnAvancar2, &QPushButton::clicked, this, [this] {
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsSolicitacaoAutorizacao);
        ui->NedDtFim->isEnabled() ? ui->NedDtFim->setFocus() : ui->EdtOrigem->setFocus();
    });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] {
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsProcedimento);
        ui->btnIncluir->setFocus();
    });
    connect(ui->BtnCartao, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(kEnderecoCartao)); });
    connect(ui->btnIncluir, &QPushButton::clicked, this, [this] { IncluirClicado(); });
    connect(ui->BtnAlterar, &QPushButton::clicked, this, [this] { AlterarClicado(); });
    connect(ui->BtnExcluir, &QPushButton::clicked, this, [this] { ExcluirAcaoClicado(); });
    connect(ui->BtnLimpar, &QPushButton::clicked, this, [this] { LimparClicado(); });
    connect(ui->BtnGravar, &QPushButton::clicked, this, [this] { GravarClicado(); });
    connect(ui->BtnPendencias, &QPushButton::clicked, this, [this] { PendenciasClicado(); });
    connect(ui->BtnExcluirAtendimento, &QPushButton::clicked, this, [this] { ExcluirAtendimentoClicado(); });
    connect(ui->BtnSair, &QPushButton::clicked, this, [this] { FecharClicado(); });
    connect(ui->CbServico, &QComboBox::activated, this, [this] {
        protegido(QStringLiteral("Erro ao selecionar Serv/Class \r"),
                  [this] { CarregarClassificacoes(codigoDoItem(ui->CbServico)); });
    });
    connect(ui->GrdProcedimento, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_estado == EstadoAcao::Ocioso && ui->BtnAlterar->isEnabled())
            AlterarClicado();
    });

    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *antigo, QWidget *novo) { aoMudarFoco(antigo, novo); });
}

TFrm_QOX_AD::~TFrm_QOX_AD() = default;

bool TFrm_QOX_AD::pendente() const { return m_visita.pendente() || m_editado; }

QString TFrm_QOX_AD::competencia() const { return m_ctx.TREGISTRO_AD.DT_COMPETENCIA.trimmed(); }

ChaveAtendimento TFrm_QOX_AD::chave() const { return m_ctx.TREGISTRO_AD.chave(); }

// --- Activation ---------------------------------------------------------------

void TFrm_QOX_AD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once: coming back from a lookup or a message must not reload what was typed.
    if (m_ativado)
        return;
    protegido(QStringLiteral("Erro ao abrir o atendimento \r"), [this] { Ativar(); });
    m_ativado = true;
}

void TFrm_QOX_AD::Ativar()
{
    const RegistroAtendimento &r = m_ctx.TREGISTRO_AD;
    setWindowTitle(psi() ? QStringLiteral("Atendimento Psicossocial") : QStringLiteral("Atendimento Domiciliar"));
    ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);

    ui->EdtCompetencia->setText(FormatarCompetencia(competencia()));
    ui->EdtCompetencia2->setText(FormatarCompetencia(competencia()));
    ui->NedQUEXAcoes->setText(r.CO_QUEX_EXECUTANTE.trimmed());
    const ChaveAtendimento k = chave();
    ui->EdtCNSCPFPaciente->setText(k.cpf != kCpfZerado ? k.cpf : k.cns);
    ui->EdtDtInicioAcoes->setText(diaMesAno(k.inicio));
    ui->EdtDtInicio2->setText(diaMesAno(k.inicio));

    ui->EdtProtuarioPaciente->setFocus();
    m_ctx.SomenteConsulta = false;
    BloquearCampos(QStringLiteral("normal"));

    if (!m_ctx.NovoAtendimento) {
        CarregarAtendimento();
        MostrarDescricoes();
        if (m_ctx.AtendimentoContinuidade)
            BloquearCampos(QStringLiteral("continuidade"));
        if (r.DT_MOVIMENTO.trimmed() < movimento() && !m_ctx.AtendimentoComErro) {
            if (m_ctx.AtendimentoContinuidade)
                BloquearCampos(QStringLiteral("continuidade"));
            else
                m_ctx.SomenteConsulta = true;
        }
        MostrarErrosGravados(LerErrosDoAtendimento(m_c, k));
    } else {
        MostrarErrosGravados({});
    }
    const bool porCpf = k.cpf != kCpfZerado;
    if ((porCpf && m_ctx.PacienteCadastradoCpf) || (!porCpf && m_ctx.PacienteCadastradoCns))
        CarregarPacienteCadastrado();
    AjustarInstrumento();
    LimparCamposAcao();
}

void TFrm_QOX_AD::MostrarErrosGravados(const QList<ErroGravado> &erros)
{
    QStringList linhas;
    for (const ErroGravado &e : erros)
        linhas << e.codigo + QStringLiteral(" - ") + e.descricao;
    ui->Erros_Memo->setPlainText(linhas.join(u'\n'));
    const int pagina = ui->JAVU_PageControl->indexOf(ui->TbsErro);
    if (!ui->Erros_Memo->toPlainText().trimmed().isEmpty()) {
        ui->JAVU_PageControl->setTabVisible(pagina, true);
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsErro);
    } else {
        ui->JAVU_PageControl->setTabVisible(pagina, false);
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);
    }
}

void TFrm_QOX_AD::preencherPaciente()
{
    const RegistroAtendimento &r = m_ctx.TREGISTRO_AD;
    ui->EdtNomePaciente->setText(r.NM_PACIENTE);
    ui->EdtSexo->setText(r.SG_SEXO.trimmed());
    ui->EdtDtNascimentoPaciente->setText(diaMesAno(r.DT_NASC));
    ui->EdtNacionalidadePaciente->setText(r.CO_NACIONALIDADE.trimmed());
    ui->EdtRacaCor->setText(r.CO_RACA_COR.trimmed());
    ui->EdtEtniaPaciente->setText(r.CO_ETNIA.trimmed());
    ui->EdtMaePaciente->setText(r.NM_MAE);
    ui->EdtRespPaciente->setText(r.NM_RESPONSAVEL);
    ui->EdtEnderecoPaciente->setText(r.DS_LOGRADOURO);
    ui->EdtNumeroPaciente->setText(r.NO_LOGRADOURO);
    ui->EdtComplPaciente->setText(r.DS_COMPLEMENTO);
    ui->EdtCepPaciente->setText(digitos(r.CO_CEP));
    ui->EdtTelCelPaciente->setText(r.NO_TEL_CEL.trimmed());
    ui->EdtTelResPaciente->setText(r.NO_TEL_RES.trimmed());
    ui->edtBairro->setText(r.DS_BAIRRO);
    ui->edtEmail->setText(r.DS_EMAIL);
    ui->edtLogradouro->setText(r.CO_CDN_IT_LOGRADOURO.trimmed());
}

void TFrm_QOX_AD::CarregarAtendimento()
{
    const RegistroAtendimento &r = m_ctx.TREGISTRO_AD;
    preencherPaciente();
    ui->EdtProtuarioPaciente->setText(r.NO_PRONTUARIO.trimmed());
    ui->PnlMunicipioPaciente->setText(r.CO_MUNICIPIO.trimmed());
    ui->EdtDestino->setText(r.CO_DESTINO_PACIENTE.trimmed());
    ui->NedDtFim->setText(diaMesAno(r.DT_FIM));
    ui->EdtOrigem->setText(r.CO_ORIGEM_PACIENTE.trimmed());
    ui->EdtCIDPrincipal1->setText(r.CO_CID_PRINCIPAL.trimmed());
    ui->EdtCIDCausas->setText(r.CO_CID_CAUSAS.trimmed());
    ui->EdtCESF->setText(r.FL_COB_EST_SAUDE_FAMILIA.trimmed());
    ui->QUEX_ESF->setText(r.CO_QUEX_ESF.trimmed());
    ui->EdtSituacaoRua->setText(r.FL_SITUACAO_RUA.trimmed());
    regraTipoLogradouro(false);
    const QString drogas = r.FL_USUARIO_DROGA.toUpper();
    ui->CkAlcool->setChecked(drogas.contains(u'A'));
    ui->CkCrack->setChecked(drogas.contains(u'C'));
    ui->CkOutras->setChecked(drogas.contains(u'O'));
    m_noAutorizacao = r.NO_AUTORIZACAO.trimmed();
    CarregarAcoes();
}

void TFrm_QOX_AD::MostrarDescricoes()
{
    for (QLineEdit *e : {ui->EdtNacionalidadePaciente, ui->EdtRacaCor, ui->EdtEtniaPaciente, ui->edtLogradouro,
                         ui->EdtOrigem, ui->EdtDestino, ui->EdtCIDPrincipal1, ui->EdtCIDCausas})
        normal(e);
    const QString nac = zeros(apar(ui->EdtNacionalidadePaciente), 3);
    const QString raca = zeros(apar(ui->EdtRacaCor), 2);
    ui->PnlNacionalidadePaciente->setText(ObterDescricaoCdn31(m_c, nac));
    ui->EdtEtniaPaciente->setEnabled(false);
    ui->BtnEtnia->setEnabled(false);
    if (nac == QLatin1String("010") && raca == QLatin1String("05"))
        ui->PnlEtniaPaciente->setText(ObterDescricaoCdn58(m_c, zeros(apar(ui->EdtEtniaPaciente), 4)));
    ui->PnlMotCobProcedimento->setText(
        ObterDescricaoDestino2(m_c, zeros(apar(ui->EdtDestino), 2), m_ctx.InstrumentoAtual));
    ui->PnlOrigem->setText(ObterDescricaoOrigem(m_c, zeros(apar(ui->EdtOrigem), 2), m_ctx.InstrumentoAtual));
    if (!apar(ui->EdtCIDPrincipal1).isEmpty())
        ui->PnlCIDPrincipal->setText(ObterDescricaoCid(m_c, apar(ui->EdtCIDPrincipal1)));
    if (!apar(ui->EdtCIDCausas).isEmpty())
        ui->PnlCiDCausas->setText(ObterDescricaoCid(m_c, apar(ui->EdtCIDCausas)));
    ui->PnlRacaCor->setText(ObterDescricaoCdn54(m_c, raca));
    ui->pnlLogradouro->setText(ObterDescricaoTipoLogradouro(m_c, zeros(apar(ui->edtLogradouro), 3)));
    regraCep(false);
}

void TFrm_QOX_AD::CarregarPacienteCadastrado()
{
    // The registry's patient, then what its fields show beside them.
    preencherPaciente();
    regraCep(false);
    regraNacionalidade(false);
    regraRacaCor(false, false);
    regraTipoLogradouro(false);
}

void TFrm_QOX_AD::BloquearCampos(const QString &modo)
{
    m_modoBloqueio = modo;
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->EdtAcao, ui->BtnAcao, ui->NedtDtRealizacao, ui->EdtQtdProcedimento, ui->CbServico, ui->CbClassificacao,
             ui->EdtCNSProf, ui->BtnCNSProf, ui->EdtCboProcedimento, ui->BtnCBO, ui->EdtIne, ui->BtnIne,
             ui->EdtCIDPrincipal2, ui->BtnCIDPrincipal2, ui->EdtLocalRealizacao, ui->EdtNumeroJavu, ui->NbEquipe})
        w->setEnabled(false);
    const bool livre = modo != QLatin1String("continuidade");
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->EdtNomePaciente, ui->EdtSexo, ui->EdtDtNascimentoPaciente, ui->EdtNacionalidadePaciente,
             ui->BtnNacionalidade, ui->EdtRacaCor, ui->BtnRacaCor, ui->EdtOrigem, ui->BtnOrigemPaciente})
        w->setEnabled(livre);
    // Ethnicity is open only to nationality 010 with race/colour 05, once the
    // window is up; at opening its rules decide.
    const bool etnia = livre
                       && (!m_ativado
                           || (zeros(apar(ui->EdtNacionalidadePaciente), 3) == QLatin1String("010")
                               && zeros(apar(ui->EdtRacaCor), 2) == QLatin1String("05")));
    ui->EdtEtniaPaciente->setEnabled(etnia);
    ui->BtnEtnia->setEnabled(etnia);
}

void TFrm_QOX_AD::AjustarInstrumento()
{
    ui->GpbDrogas->setVisible(psi());
    ui->GroupBox6->setVisible(true);
    ajustarPaginaEquipe();
}

void TFrm_QOX_AD::ajustarPaginaEquipe()
{
    const bool porArea = !psi() && competencia() < QLatin1String("201508");
    ui->NbEquipe->setCurrentWidget(porArea ? ui->Area_Seq : ui->INE);
}

// --- Rule mechanics -------------------------------------------------------------

void TFrm_QOX_AD::regra(QWidget *campo, unsigned pulo, std::function<void(QWidget *)> executar)
{
    m_regras.insert(campo, Regra{pulo, std::move(executar)});
}

void TFrm_QOX_AD::aoMudarFoco(QWidget *antigo, QWidget *novo)
{
    // A rule runs when the clerk leaves a field for another control of this
    // window; never for a move a rule makes itself, nor while one runs.
    if (!m_ativado || m_emRegra || m_movendoFoco || !antigo || !novo)
        return;
    if (antigo->window() != this || novo->window() != this)
        return;
    const auto it = m_regras.constFind(antigo);
    if (it == m_regras.constEnd())
        return;
    if (((it->pulo & PulaSair) && novo == ui->BtnSair) || ((it->pulo & PulaGravar) && novo == ui->BtnGravar)
        || ((it->pulo & PulaLimpar) && novo == ui->BtnLimpar))
        return;
    const auto executar = it->executar;
    m_emRegra = true;
    protegido(QStringLiteral("Erro ao consultar as tabelas \r"), [&] { executar(novo); });
    m_emRegra = false;
}

void TFrm_QOX_AD::protegido(const QString &contexto, const std::function<void()> &trabalho)
{
    try {
        trabalho();
    } catch (const db::DbError &e) {
        base::MsgErro(m_n, contexto + e.text());
    }
}

void TFrm_QOX_AD::focar(QWidget *w)
{
    if (!w)
        return;
    const bool antes = m_movendoFoco;
    m_movendoFoco = true;
    for (int i = 0; i < ui->JAVU_PageControl->count(); ++i) {
        QWidget *pagina = ui->JAVU_PageControl->widget(i);
        if (pagina->isAncestorOf(w) && ui->JAVU_PageControl->currentWidget() != pagina) {
            ui->JAVU_PageControl->setTabVisible(i, true);
            ui->JAVU_PageControl->setCurrentWidget(pagina);
        }
    }
    w->setFocus(Qt::OtherFocusReason);
    m_movendoFoco = antes;
}

void TFrm_QOX_AD::normal(QWidget *w)
{
    w->setProperty("erro", false);
    w->setPalette(QPalette());
}

void TFrm_QOX_AD::erro(QWidget *w)
{
    w->setProperty("erro", true);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(Qt::red));
    p.setColor(QPalette::Button, QColor(Qt::red));
    w->setPalette(p);
}

bool TFrm_QOX_AD::perguntar(QLineEdit *campo, int codigo, char estilo, const QString &complemento, bool devolverFoco)
{
    erro(campo);
    const QString texto = complemento.isNull() ? campo->text() + u'\r' + kDesejaContinuar : complemento;
    consistency::ClsMenssagem &m = m_visita.engine().Menssagem;
    bool sim = false;
    switch (estilo) {
    case 'W': sim = m.MsgCatalogoAviso(m_n, codigo, texto, 0); break;
    case 'E': sim = m.MsgCatalogoErro(m_n, codigo, texto, 0); break;
    default: sim = m.MsgCatalogoPergunta(m_n, codigo, texto, 0); break;
    }
    if (!sim && devolverFoco)
        focar(campo);
    return sim;
}

// --- Field rules -------------------------------------------------------------------

void TFrm_QOX_AD::RegistrarRegras()
{
    consistency::ClsConsistencia &e = m_visita.engine();
    const unsigned padrao = PulaSair | PulaGravar;
    const unsigned semGravar = PulaSair | PulaLimpar;          // nationality, destination, § fields
    const unsigned acao = PulaSair | PulaGravar | PulaLimpar;  // ‡ fields
    auto ref = [this]() -> consistency::Referencias & { return m_visita.engine().referencias(); };

    regra(ui->EdtNomePaciente, padrao, [this](QWidget *) {
        QLineEdit *f = ui->EdtNomePaciente;
        normal(f);
        if (apar(f).isEmpty()) {
            erro(f);
            aviso(m_n, QStringLiteral("NOME DO PACIENTE NÃO PREENCHIDO!"));
            return;
        }
        f->setText(RemoverCaracteresEspeciais(f->text()));
    });
    regra(ui->EdtSexo, padrao, [this](QWidget *) {
        QLineEdit *f = ui->EdtSexo;
        normal(f);
        const QString s = apar(f);
        if (s.isEmpty()) {
            erro(f);
            aviso(m_n, QStringLiteral("SEXO NÃO PREENCHIDO!"));
        } else if (s != QLatin1String("M") && s != QLatin1String("F") && s != QLatin1String("I")) {
            erro(f);
            aviso(m_n, QStringLiteral("SEXO INVÁLIDO!"));
        }
    });
    regra(ui->EdtDtNascimentoPaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtDtNascimentoPaciente;
        normal(f);
        const int cod = e.Paciente.ValidarDataNascimento(f->text(), ui->EdtDtInicioAcoes->text(), movimento());
        if (cod != 0 && !perguntar(f, cod, 'W'))
            return;
        // An adult's responsible person is, unless named, the patient.
        if (temDigitos(f) && CalcularIdade(f->text(), ui->EdtDtInicioAcoes->text()) > 17
            && apar(ui->EdtRespPaciente).isEmpty())
            ui->EdtRespPaciente->setText(ui->EdtNomePaciente->text());
    });
    regra(ui->EdtNacionalidadePaciente, semGravar, [this](QWidget *) { regraNacionalidade(true); });
    regra(ui->EdtRacaCor, padrao, [this](QWidget *) { regraRacaCor(true, true); });
    regra(ui->EdtEtniaPaciente, padrao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtEtniaPaciente;
        normal(f);
        f->setText(zeros(f->text(), 4));
        const int cod = e.Paciente.ValidarEtnia(ref(), apar(f), zeros(apar(ui->EdtRacaCor), 2),
                                                zeros(apar(ui->EdtNacionalidadePaciente), 3));
        if (cod != 0 && !perguntar(f, cod, 'W'))
            return;
        if (cod == 0) {
            f->setText(zeros(f->text(), 4));
            ui->PnlEtniaPaciente->setText(ObterDescricaoCdn58(m_c, apar(f)));
        }
    });
    regra(ui->EdtMaePaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtMaePaciente;
        normal(f);
        QString mae = RemoverCaracteresEspeciais(f->text());
        const int cod = e.Paciente.ValidarNomeMae(mae);
        f->setText(mae);
        if (cod != 0) {
            perguntar(f, cod, 'P');
            return;
        }
        if (apar(ui->EdtRespPaciente).isEmpty())
            ui->EdtRespPaciente->setText(f->text());
    });
    regra(ui->EdtRespPaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtRespPaciente;
        normal(f);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        if (const int cod = e.Paciente.ValidarNomeResponsavel(f->text()))
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtEnderecoPaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtEnderecoPaciente;
        normal(f);
        normal(ui->edtBairro);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        ui->edtBairro->setText(RemoverCaracteresEspeciais(ui->edtBairro->text()));
        if (const int cod = e.Paciente.ValidarLogradouro(f->text()))
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtNumeroPaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtNumeroPaciente;
        normal(f);
        QString numero = RemoverCaracteresEspeciais(f->text());
        f->setText(numero);
        if (const int cod = e.Paciente.ValidarNumeroLogradouro(numero))
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtComplPaciente, PulaSair, [this, &e](QWidget *receptor) {
        QLineEdit *f = ui->EdtComplPaciente;
        normal(f);
        if (const int cod = e.Paciente.ValidarComplemento(f->text()))
            e.Menssagem.MsgCatalogoPergunta(m_n, cod, f->text(), 1);
        // Leaving the patient page for anything but a field goes to the actions.
        if (!qobject_cast<QLineEdit *>(receptor))
            focar(ui->EdtAcao->isEnabled() ? static_cast<QWidget *>(ui->EdtAcao) : ui->btnIncluir);
    });
    regra(ui->edtBairro, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->edtBairro;
        normal(f);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        if (const int cod = e.Paciente.ValidarBairro(f->text(), movimento()))
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtCepPaciente, padrao, [this](QWidget *) { regraCep(true); });
    regra(ui->edtLogradouro, padrao, [this](QWidget *) { regraTipoLogradouro(true); });
    regra(ui->EdtTelCelPaciente, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtTelCelPaciente;
        normal(f);
        if (const int cod = e.Paciente.ValidarTelefones(f->text(), ui->EdtTelResPaciente->text())) {
            if (perguntar(f, cod, 'E', f->text() + u'\r'))
                focar(ui->EdtTelResPaciente);
        }
    });
    const auto regraTelefone = [this, &e](QWidget *) {
        if (!apar(ui->EdtTelCelPaciente).isEmpty()) {
            normal(ui->EdtTelResPaciente);
            return;
        }
        normal(ui->EdtTelCelPaciente);
        normal(ui->EdtTelResPaciente);
        const QString res = ui->EdtTelResPaciente->text();
        if (const int cod = e.Paciente.ValidarTelefones(res, res)) {
            erro(ui->EdtTelCelPaciente);
            if (perguntar(ui->EdtTelResPaciente, cod, 'E', res + u'\r', false))
                focar(ui->EdtSituacaoRua);
            else
                focar(ui->EdtTelResPaciente);
        }
    };
    regra(ui->EdtTelResPaciente, padrao, regraTelefone);
    regra(ui->edtEmail, padrao, regraTelefone);
    regra(ui->EdtSituacaoRua, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtSituacaoRua;
        normal(f);
        if (const int cod = e.Paciente.ValidarSituacaoRua(f->text())) {
            if (perguntar(f, cod, 'P', f->text() + QStringLiteral("\rDESEJA CONTINUAR?")))
                focar(ui->EdtOrigem->isEnabled() ? static_cast<QWidget *>(ui->EdtOrigem) : ui->NedDtFim);
        }
    });
    const auto regraConclusao = [this, &e](QWidget *) {
        QLineEdit *f = ui->NedDtFim;
        if (!temDigitos(f))
            return;
        normal(f);
        const int cod = e.Autorizacao.ValidarDataConclusao(f->text(), ui->EdtDtInicioAcoes->text(), competencia(),
                                                           ObterDataRealizacaoMaxima(m_c, chave()));
        if (cod != 0) {
            if (perguntar(f, cod, 'E', {}, false))
                focar(ui->BtnGravar);
            else
                focar(f);
        }
    };
    regra(ui->NedDtFim, padrao, regraConclusao);
    regra(ui->EdtDtInicio2, padrao, regraConclusao);
    regra(ui->EdtOrigem, padrao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtOrigem;
        normal(f);
        f->setText(zeros(f->text(), 2));
        if (const int cod = e.Autorizacao.ValidarOrigem(ref(), apar(f), m_ctx.InstrumentoAtual))
            perguntar(f, cod, 'E');
        ui->PnlOrigem->setText(ObterDescricaoOrigem(m_c, apar(f), m_ctx.InstrumentoAtual));
    });
    regra(ui->EdtDestino, semGravar, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtDestino;
        normal(f);
        f->setText(zeros(f->text(), 2));
        normal(ui->NedDtFim);
        if (const int cod = e.Autorizacao.ValidarDestino(ref(), apar(f), m_ctx.InstrumentoAtual)) {
            perguntar(f, cod, 'E');
            return;
        }
        ui->PnlMotCobProcedimento->setText(ObterDescricaoDestino(m_c, apar(f), m_ctx.InstrumentoAtual));
        if (apar(f) != QLatin1String("00")) {
            ui->NedDtFim->setEnabled(true);
            focar(ui->NedDtFim);
        } else {
            ui->NedDtFim->clear();
            ui->NedDtFim->setEnabled(false);
            focar(ui->BitBtn2);
        }
    });
    regra(ui->EdtCIDPrincipal1, padrao, [this](QWidget *) {
        QLineEdit *f = ui->EdtCIDPrincipal1;
        const QString cid = apar(f);
        if (!psi() && cid.isEmpty())
            return;
        normal(f);
        const QString descricao = ObterDescricaoCid(m_c, cid);
        ui->PnlCIDPrincipal->setText(descricao);
        if (descricao.isEmpty() && !perguntar(f, 96, 'P'))
            return;
        ui->EdtCIDPrincipal2->setEnabled(false);
        ui->BtnCIDPrincipal2->setEnabled(false);
        if (m_ctx.ServicoPsiAtivo) {
            ui->EdtCIDPrincipal2->setText(cid);
            ui->PnlCIDPrincipal2->setText(descricao);
        }
    });
    regra(ui->EdtCIDCausas, padrao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtCIDCausas;
        normal(f);
        if (apar(f).isEmpty())
            return;
        if (const int cod = e.LaudoGeral.ValidarCidCausas(ref(), apar(f), competencia(), apar(ui->EdtSexo))) {
            perguntar(f, cod, 'P');
            return;
        }
        ui->PnlCiDCausas->setText(ObterDescricaoCid(m_c, apar(f)));
    });
    regra(ui->EdtCESF, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtCESF;
        normal(f);
        normal(ui->QUEX_ESF);
        const int cod = e.Paciente.ValidarCoberturaEsf(f->text());
        const bool sim = cod == 0 || perguntar(f, cod, 'P');
        ui->QUEX_ESF->setEnabled(apar(f) == QLatin1String("S"));
        if (sim && ui->QUEX_ESF->isEnabled())
            focar(ui->QUEX_ESF);
    });
    regra(ui->QUEX_ESF, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->QUEX_ESF;
        normal(f);
        f->setText(zeros(f->text(), 7));
        if (const int cod = e.Autorizacao.ValidarEstabelecimentoEsf(apar(f)))
            if (perguntar(f, cod, 'E'))
                focar(ui->EdtDestino);
    });
    regra(ui->EdtCompetencia, 0, [this](QWidget *) { ajustarPaginaEquipe(); });

    // The action fields.
    regra(ui->EdtAcao, 0, [this, &e, ref](QWidget *receptor) {
        QLineEdit *f = ui->EdtAcao;
        if (qobject_cast<QTabBar *>(receptor))
            return;
        if (apar(f).isEmpty() && (receptor == ui->BtnSair || receptor == ui->BtnGravar || receptor == ui->BtnLimpar))
            return;
        m_acaoConsistente = true;
        normal(f);
        const QString proc = zeros(apar(f), 10);
        consistency::ContextoProcedimento ctx;
        ctx.instrumento = m_ctx.InstrumentoAtual;
        ctx.competencia = competencia();
        ctx.sexo = apar(ui->EdtSexo);
        ctx.idade = CalcularIdade(ui->EdtDtNascimentoPaciente->text(), ui->EdtDtInicioAcoes->text());
        for (const ModeloAcoes::Linha &l : m_modelo->linhas())
            if (l.acao.linha != m_linhaAlterada && l.acao.acao.CO_ACAO != proc)
                ctx.outrasAcoes << l.acao.acao.CO_ACAO;
        const int cod = e.Procedimento.ValidarProcedimento(ref(), proc, ctx);
        if (cod == 119) {
            erro(f);
            base::MsgAviso(m_n,
                           QStringLiteral("Procedimento não admitido para o instrumento ") + m_ctx.InstrumentoAtual);
            focar(f);
            return;
        }
        if (cod != 0) {
            m_acaoConsistente = false;
            if (!perguntar(f, cod, 'W'))
                return;
            focar(ui->NedtDtRealizacao);
        }
        ui->PnlAcao->setText(ObterDescricaoProcedimento(m_c, proc));
        ui->EdtNumeroJavu->setEnabled(false);
        if (psi()) {
            ref().novoRegistro();
            if (e.Procedimento.ValidarAutorizacaoAcao(ref(), proc, apar(ui->EdtNumeroJavu), movimento(), chave()) != 0)
                ui->EdtNumeroJavu->setEnabled(true);
        }
        CarregarServicos(ObterServicoDoInstrumento(m_ctx.InstrumentoAtual));
    });
    regra(ui->NedtDtRealizacao, acao, [this, &e](QWidget *) {
        QLineEdit *f = ui->NedtDtRealizacao;
        m_acaoConsistente = true;
        normal(f);
        const int cod = e.Autorizacao.ValidarDataRealizacao(f->text(), competencia(), ui->EdtDtInicioAcoes->text(),
                                                            ui->NedDtFim->text());
        if (cod != 0) {
            m_acaoConsistente = false;
            if (perguntar(f, cod, 'E'))
                focar(ui->EdtQtdProcedimento);
        }
    });
    regra(ui->EdtQtdProcedimento, acao, [this](QWidget *) {
        QLineEdit *f = ui->EdtQtdProcedimento;
        normal(f);
        m_acaoConsistente = true;
        const QString proc = zeros(apar(ui->EdtAcao), 10);
        bool numero = false;
        const int q = apar(f).toInt(&numero);
        const QString r = numero ? ConsistirQuantidade(m_c, proc, proc, movimento(),
                                                       {ui->EdtDtInicioAcoes->text(), ui->NedDtFim->text()}, q)
                                 : QStringLiteral("092");
        const int cod = r.toInt();
        if (cod != 0 && cod != 121) {
            m_acaoConsistente = false;
            perguntar(f, cod, 'P');
        }
    });
    regra(ui->EdtCNSProf, semGravar, [this, &e](QWidget *) {
        QLineEdit *f = ui->EdtCNSProf;
        normal(f);
        m_acaoConsistente = true;
        if (const int cod = e.Autorizacao.ValidarCnsProfissional(apar(f))) {
            m_acaoConsistente = false;
            perguntar(f, cod, 'P');
        }
    });
    regra(ui->EdtCboProcedimento, semGravar, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtCboProcedimento;
        f->setText(zeros(f->text(), 6));
        normal(f);
        m_acaoConsistente = true;
        if (const int cod = e.Procedimento.ValidarCbo(ref(), apar(f), zeros(apar(ui->EdtAcao), 10), movimento())) {
            m_acaoConsistente = false;
            perguntar(f, cod, 'E');
        }
        ui->PnlCBO->setText(ObterDescricaoCbo(m_c, apar(f)));
    });
    regra(ui->EdtCIDPrincipal2, 0, [this, &e, ref](QWidget *receptor) {
        QLineEdit *f = ui->EdtCIDPrincipal2;
        if (apar(f).isEmpty())
            return;
        if (apar(ui->EdtAcao).isEmpty()) {
            base::MsgAviso(m_n, QStringLiteral("Informe primeiro uma ação"));
            f->clear();
            focar(ui->EdtAcao);
            return;
        }
        if (receptor == ui->BtnSair || receptor == ui->BtnGravar || receptor == ui->BtnLimpar)
            return;
        normal(f);
        ui->PnlCIDPrincipal2->clear();
        const QString proc = zeros(apar(ui->EdtAcao), 10);
        if (!ObterCidDoProcedimento(m_c, proc, competencia()).isEmpty()) {
            if (const int cod =
                    e.LaudoGeral.ValidarCidPrincipal(ref(), apar(f), movimento(), proc, apar(ui->EdtSexo))) {
                ui->PnlCIDPrincipal2->clear();
                perguntar(f, cod, 'P');
            } else {
                ui->PnlCIDPrincipal2->setText(ObterDescricaoCid(m_c, apar(f)));
            }
        } else {
            ui->PnlCIDPrincipal2->setText(ObterDescricaoCid(m_c, apar(f)));
            if (ui->PnlCIDPrincipal2->text().isEmpty())
                perguntar(f, 96, 'P');
        }
    });
    regra(ui->EdtLocalRealizacao, padrao, [this](QWidget *) {
        QLineEdit *f = ui->EdtLocalRealizacao;
        normal(f);
        const QString l = apar(f);
        if (!l.isEmpty() && l != QLatin1String("C") && l != QLatin1String("T")) {
            erro(f);
            aviso(m_n, QStringLiteral("LOCAL DE REALIZAÇÃO INVÁLIDO!"));
        }
    });
    regra(ui->EdtNumeroJavu, acao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtNumeroJavu;
        e.PularAutorizacaoUtilizada = true;
        normal(f);
        ref().novoRegistro();
        const int cod = e.Procedimento.ValidarAutorizacaoAcao(ref(), zeros(apar(ui->EdtAcao), 10), apar(f), movimento(),
                                                              chave(), &e.PularAutorizacaoUtilizada);
        // One shot: a check that never reached the "already used" test leaves it armed.
        e.PularAutorizacaoUtilizada = false;
        if (cod != 0)
            perguntar(f, cod, 'P');
    });
}

void TFrm_QOX_AD::regraNacionalidade(bool perguntar)
{
    QLineEdit *f = ui->EdtNacionalidadePaciente;
    const QString nac = zeros(apar(f), 3);
    if (perguntar) {
        normal(f);
        f->setText(nac);
        if (const int cod =
                m_visita.engine().Paciente.ValidarNacionalidade(m_visita.engine().referencias(), nac, competencia())) {
            this->perguntar(f, cod, 'P');
            return;
        }
    }
    ui->PnlNacionalidadePaciente->setText(ObterDescricaoCdn31(m_c, nac));
    if (!(nac == QLatin1String("010") && zeros(apar(ui->EdtRacaCor), 2) == QLatin1String("05"))) {
        if (perguntar) {
            ui->EdtEtniaPaciente->clear();
            ui->PnlEtniaPaciente->clear();
        }
        ui->EdtEtniaPaciente->setEnabled(false);
        ui->BtnEtnia->setEnabled(false);
    }
}

void TFrm_QOX_AD::regraRacaCor(bool perguntar, bool focarEtnia)
{
    QLineEdit *f = ui->EdtRacaCor;
    const QString raca = zeros(apar(f), 2);
    if (perguntar) {
        normal(f);
        f->setText(raca);
        if (const int cod = m_visita.engine().Paciente.ValidarRacaCor(raca, movimento())) {
            this->perguntar(f, cod, 'W');
            return;
        }
    }
    const bool nacional = zeros(apar(ui->EdtNacionalidadePaciente), 3) == QLatin1String("010");
    const auto etnia = [&](bool aberta) {
        ui->EdtEtniaPaciente->setEnabled(aberta);
        ui->BtnEtnia->setEnabled(aberta);
        if (!aberta && perguntar) {
            ui->EdtEtniaPaciente->clear();
            ui->PnlEtniaPaciente->clear();
        }
        if (aberta && focarEtnia)
            focar(ui->EdtEtniaPaciente);
    };
    etnia(raca == QLatin1String("05") && nacional);
    const QString descricao = ObterDescricaoCdn54(m_c, raca);
    ui->PnlRacaCor->setText(descricao);
    if (!descricao.trimmed().isEmpty() && nacional && raca == QLatin1String("05"))
        etnia(true);
}

void TFrm_QOX_AD::regraCep(bool perguntar)
{
    QLineEdit *f = ui->EdtCepPaciente;
    const QString cep = digitos(f->text());
    if (perguntar) {
        normal(f);
        if (const int cod = m_visita.engine().Paciente.ValidarCep(m_visita.engine().referencias(), cep))
            this->perguntar(f, cod, 'P', {}, f->isEnabled());
    }
    if (cep.isEmpty())
        return;
    if (const std::optional<CepEncontrado> achado = LerCep(m_c, cep)) {
        ui->PnlUF->setText(achado->uf);
        ui->PnlMunicipioPaciente->setText(achado->ibge + u'-' + ObterNomeMunicipio(m_c, achado->ibge.left(6)));
    }
}

void TFrm_QOX_AD::regraTipoLogradouro(bool perguntar)
{
    QLineEdit *f = ui->edtLogradouro;
    if (perguntar) {
        normal(f);
        f->setText(zeros(f->text(), 3));
        if (const int cod =
                m_visita.engine().Autorizacao.ValidarTipoLogradouro(m_visita.engine().referencias(), apar(f)))
            this->perguntar(f, cod, 'E');
    }
    const QString descricao = ObterDescricaoTipoLogradouro(m_c, zeros(apar(f), 3));
    ui->pnlLogradouro->setText(descricao);
    // Only the clerk's leaving turns an unknown type into "000"; an opened
    // record shows what it holds.
    if (perguntar && descricao.isEmpty())
        f->setText(QStringLiteral("000"));
}

void TFrm_QOX_AD::RegistrarMudancas()
{
    auto vazio = [this](QLineEdit *e, std::function<void()> limpar) {
        connect(e, &QLineEdit::textChanged, this, [e, limpar] {
            if (e->text().trimmed().isEmpty() || (digitos(e->text()).isEmpty() && !e->inputMask().isEmpty()))
                limpar();
        });
    };
    vazio(ui->EdtNacionalidadePaciente, [this] {
        ui->PnlNacionalidadePaciente->clear();
        ui->EdtEtniaPaciente->clear();
        normal(ui->EdtEtniaPaciente);
    });
    vazio(ui->EdtRacaCor, [this] {
        ui->PnlRacaCor->clear();
        normal(ui->EdtEtniaPaciente);
        ui->EdtEtniaPaciente->setEnabled(false);
        ui->BtnEtnia->setEnabled(false);
        ui->EdtEtniaPaciente->clear();
    });
    vazio(ui->EdtEtniaPaciente, [this] { ui->PnlEtniaPaciente->clear(); });
    vazio(ui->EdtCepPaciente, [this] {
        ui->PnlUF->clear();
        ui->PnlMunicipioPaciente->clear();
    });
    vazio(ui->edtLogradouro, [this] { ui->pnlLogradouro->clear(); });
    vazio(ui->EdtOrigem, [this] { ui->PnlOrigem->clear(); });
    vazio(ui->EdtCIDCausas, [this] { ui->PnlCiDCausas->clear(); });
    vazio(ui->EdtDestino, [this] {
        ui->PnlMotCobProcedimento->clear();
        ui->NedDtFim->clear();
        ui->NedDtFim->setEnabled(false);
        normal(ui->NedDtFim);
    });
    vazio(ui->EdtCIDPrincipal1, [this] {
        ui->PnlCIDPrincipal->clear();
        ui->EdtCIDPrincipal2->clear();
        ui->PnlCIDPrincipal2->clear();
    });
    connect(ui->EdtCESF, &QLineEdit::textChanged, this, [this] {
        ui->QUEX_ESF->clear();
        ui->QUEX_ESF->setEnabled(false);
        normal(ui->EdtCESF);
        normal(ui->QUEX_ESF);
    });
    vazio(ui->EdtCIDPrincipal2, [this] {
        ui->PnlCIDPrincipal2->clear();
        normal(ui->EdtCIDPrincipal2);
    });
    vazio(ui->EdtAcao, [this] {
        ui->PnlAcao->clear();
        ui->EdtCboProcedimento->clear();
        ui->EdtCIDPrincipal2->clear();
    });
    vazio(ui->EdtCboProcedimento, [this] { ui->PnlCBO->clear(); });
}

// --- Keys -------------------------------------------------------------------------

void TFrm_QOX_AD::keyPressEvent(QKeyEvent *event)
{
    const int tecla = event->key();
    if (tecla == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        base::MsgAviso(m_n, QStringLiteral("Clique em Sair para sair do programa"));
        return;
    }
    if (tecla == Qt::Key_Escape)
        return;
    QWidget *foco = focusWidget();
    if (tecla == Qt::Key_F1) {
        if (const auto it = m_consultas.constFind(foco); it != m_consultas.constEnd() && foco->isEnabled()) {
            (*it)();
            return;
        }
    }
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        auto primeiro = [](std::initializer_list<QWidget *> ws) -> QWidget * {
            for (QWidget *w : ws)
                if (w->isEnabled() && w->isVisible())
                    return w;
            return nullptr;
        };
        QWidget *proximo = nullptr;
        if (foco == ui->EdtCboProcedimento && !psi())
            proximo = primeiro(
                {ui->NbEquipe->currentWidget() == ui->Area_Seq ? static_cast<QWidget *>(ui->EdtArea) : ui->EdtIne});
        else if (foco == ui->EdtLocalRealizacao)
            proximo = primeiro({ui->EdtNumeroJavu, ui->btnIncluir, ui->BtnAlterar});
        else if (foco == ui->EdtNumeroJavu)
            proximo = primeiro({ui->btnIncluir, ui->BtnAlterar});
        if (proximo)
            proximo->setFocus(Qt::TabFocusReason);
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_QOX_AD::closeEvent(QCloseEvent *event)
{
    if (m_saindo) {
        QDialog::closeEvent(event);
        return;
    }
    // Only the window's buttons close it; the window manager's close (Alt+F4) is told so.
    event->ignore();
    if (event->spontaneous())
        base::MsgAviso(m_n, QStringLiteral("Clique em Sair para sair do programa"));
}

void TFrm_QOX_AD::sair()
{
    m_saindo = true;
    QDialog::done(QDialog::Accepted);
}

// --- Lookups -----------------------------------------------------------------------

reference::ContextoConsulta TFrm_QOX_AD::contextoConsulta() const
{
    reference::ContextoConsulta ctx;
    ctx.instrumento = m_ctx.InstrumentoAtual;
    ctx.competenciaRegistro = competencia();
    ctx.estabelecimento = m_ctx.TREGISTRO_AD.CO_QUEX_EXECUTANTE.trimmed();
    ctx.dataExecucao = ui->NedtDtRealizacao->text();
    ctx.procedimento = zeros(apar(ui->EdtAcao), 10);
    ctx.competenciaMovimento = movimento();
    return ctx;
}

bool TFrm_QOX_AD::localizar(int modo, QLineEdit *campo, QLabel *painel, bool soCodigo, QHash<QString, QString> *valores)
{
    if (m_localizarAberto || !campo->isEnabled())
        return false;
    m_localizarAberto = true;
    bool escolhido = false;
    protegido(QStringLiteral("Erro ao consultar \r"), [&] {
        TFrmLocalizar janela(m_c, m_n, this);
        janela.IniciarConsulta(modo, contextoConsulta());
        if (modo == 3 && janela.modelo()->rowCount() == 0) {
            aviso(m_n, QStringLiteral("NÃO FOI ENCONTRADA NENHUMA AÇÃO PARA A COMPETENCIA ")
                           + FormatarCompetencia(movimento()) + QStringLiteral(", FAVOR IMPORTAR BDXUF!"));
            limparValoresAcao();
            return;
        }
        janela.exec();
        const QString codigo = janela.CodigoSelecionado();
        if (codigo.isEmpty())
            return;
        escolhido = true;
        campo->setText(codigo);
        if (painel && !soCodigo)
            painel->setText(janela.DescricaoSelecionada());
        if (valores)
            *valores = janela.ValoresSelecionados();
        normal(campo);
        if (ui->TbsPaciente->isAncestorOf(campo) || ui->TbsSolicitacaoAutorizacao->isAncestorOf(campo))
            m_editado = true;
    });
    m_localizarAberto = false;
    focar(campo);
    return escolhido;
}

void TFrm_QOX_AD::LocalizarItem(QWidget *campo)
{
    if (const auto it = m_consultas.constFind(campo); it != m_consultas.constEnd())
        (*it)();
}

void TFrm_QOX_AD::localizarEtnia()
{
    if (zeros(apar(ui->EdtNacionalidadePaciente), 3) != QLatin1String("010")
        || zeros(apar(ui->EdtRacaCor), 2) != QLatin1String("05")) {
        base::MostrarMensagem(m_n, QStringLiteral("ETNIA VÁLIDA PARA NACIONALIDADE 10 E RAÇA/COR 05!"),
                              QStringLiteral("AVISO"), 1);
        return;
    }
    localizar(5, ui->EdtEtniaPaciente, ui->PnlEtniaPaciente);
}

void TFrm_QOX_AD::localizarDestino()
{
    if (!localizar(17, ui->EdtDestino, ui->PnlMotCobProcedimento))
        return;
    ui->NedDtFim->setEnabled(false);
    if (zeros(apar(ui->EdtDestino), 2) != QLatin1String("00"))
        ui->NedDtFim->setEnabled(true);
}

void TFrm_QOX_AD::localizarAcao() { localizar(3, ui->EdtAcao, ui->PnlAcao); }

void TFrm_QOX_AD::localizarCbo()
{
    localizar(apar(ui->EdtAcao).isEmpty() ? 2 : 15, ui->EdtCboProcedimento, ui->PnlCBO);
}

void TFrm_QOX_AD::localizarCidAcao()
{
    if (apar(ui->EdtAcao).isEmpty()) {
        aviso(m_n, QStringLiteral("INFORME PRIMEIRO UMA AÇÃO!"));
        ui->EdtCIDPrincipal2->clear();
        focar(ui->EdtAcao);
        return;
    }
    localizar(19, ui->EdtCIDPrincipal2, ui->PnlCIDPrincipal2);
}

void TFrm_QOX_AD::localizarEquipe(bool porIne)
{
    if (!temDigitos(ui->NedtDtRealizacao)) {
        aviso(m_n, QStringLiteral("INFORME A DATA DE REALIZAÇÃO!"));
        focar(ui->NedtDtRealizacao);
        return;
    }
    QHash<QString, QString> valores;
    if (porIne) {
        if (localizar(13, ui->EdtIne, ui->PnlIne, false, &valores))
            ui->PnlTipoEquipeIne->setText(ObterDescricaoTipoEquipe(valores.value(QStringLiteral("ESF_TIPO"))));
        return;
    }
    if (!localizar(13, ui->EdtArea, ui->PnlEquipe, false, &valores))
        return;
    const QString codigo = ui->EdtArea->text();
    ui->EdtArea->setText(codigo.left(4));
    ui->EdtSequencia->setText(codigo.mid(4, 8));
    ui->PnlTipoEquipe->setText(ObterDescricaoTipoEquipe(valores.value(QStringLiteral("ESF_TIPO"))));
    focar(ui->EdtArea);
}

// --- Actions -----------------------------------------------------------------------

void TFrm_QOX_AD::CarregarAcoes()
{
    try {
        QHash<QString, QString> descricoes;
        QList<ModeloAcoes::Linha> linhas;
        for (const LinhaAcao &l : domain::CarregarAcoes(m_c, chave())) {
            const QString codigo = l.acao.CO_ACAO.trimmed();
            if (!descricoes.contains(codigo))
                descricoes.insert(codigo, ObterDescricaoProcedimento(m_c, codigo));
            linhas.append({l, descricoes.value(codigo)});
        }
        m_modelo->definir(linhas, competencia());
    } catch (const db::DbError &e) {
        // A failed read undoes nothing of the visit.
        base::MsgErro(m_n, QStringLiteral("Erro ao selecionar AÇÕES \r") + e.text());
    }
}

void TFrm_QOX_AD::CarregarServicos(const QString &servico, const QString &servicoDaLinha)
{
    Q_UNUSED(servicoDaLinha);
    protegido(QStringLiteral("Erro ao selecionar Serv/Class \r"), [&] {
        const QList<ItemCodigo> itens = ListarServicos(m_c, servico, movimento());
        if (itens.isEmpty())
            return;
        ui->CbServico->clear();
        for (const ItemCodigo &i : itens)
            ui->CbServico->addItem(zeros(i.codigo, 3) + QStringLiteral(" - ") + i.nome);
        ui->CbServico->setCurrentIndex(-1);
        ui->CbServico->setEnabled(true);
        if (itens.size() == 1) {
            ui->CbServico->setCurrentIndex(0);
            ui->CbServico->setEnabled(false);
            CarregarClassificacoes(zeros(itens.first().codigo, 3));
        }
    });
}

void TFrm_QOX_AD::CarregarClassificacoes(const QString &servico)
{
    const QList<ItemCodigo> itens =
        ListarClassificacoes(m_c, m_ctx.InstrumentoAtual, servico, zeros(apar(ui->EdtAcao), 10), movimento());
    ui->CbClassificacao->clear();
    for (const ItemCodigo &i : itens)
        ui->CbClassificacao->addItem(zeros(i.codigo, 3) + QStringLiteral(" - ") + i.nome);
    if (!psi())
        ui->CbClassificacao->setCurrentIndex(itens.isEmpty() ? -1 : 0);
    else
        ui->CbClassificacao->setCurrentIndex(itens.size() == 1 ? 0 : -1);
}

void TFrm_QOX_AD::LiberarCamposAcao()
{
    const bool alterando = m_estado == EstadoAcao::Alterando;
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui->EdtQtdProcedimento, ui->CbClassificacao, ui->EdtCboProcedimento,
                                          ui->BtnCBO, ui->EdtIne, ui->BtnIne, ui->EdtLocalRealizacao, ui->NbEquipe})
        w->setEnabled(true);
    // The key of an action being altered stays as it is.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->EdtAcao, ui->BtnAcao, ui->NedtDtRealizacao, ui->EdtCNSProf,
                                                       ui->BtnCNSProf})
        w->setEnabled(!alterando);
    // The action CID is an AD matter.
    ui->EdtCIDPrincipal2->setEnabled(!psi());
    ui->BtnCIDPrincipal2->setEnabled(!psi());
    ui->CbServico->setEnabled(ui->CbServico->count() > 1);
}

void TFrm_QOX_AD::EntrarEdicaoAcao(EstadoAcao estado)
{
    m_estado = estado;
    const bool incluindo = estado == EstadoAcao::Incluindo;
    ui->btnIncluir->setText(incluindo ? QStringLiteral("OK") : QStringLiteral("Incluir"));
    ui->BtnAlterar->setText(incluindo ? QStringLiteral("Alterar") : QStringLiteral("OK"));
    ui->BtnLimpar->setText(QStringLiteral("Desistir"));
    ui->btnIncluir->setEnabled(incluindo);
    ui->BtnAlterar->setEnabled(!incluindo);
    ui->BtnLimpar->setEnabled(true);
    ui->BtnExcluir->setEnabled(false);
    // A half-typed action cannot be saved, checked or left with the record.
    ui->Panel1->setEnabled(false);
    ui->GrdProcedimento->setEnabled(false);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsPaciente), false);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsSolicitacaoAutorizacao), false);
}

void TFrm_QOX_AD::limparValoresAcao()
{
    for (QLineEdit *e : {ui->EdtAcao, ui->NedtDtRealizacao, ui->EdtQtdProcedimento, ui->EdtCIDPrincipal2,
                         ui->EdtCNSProf, ui->EdtCboProcedimento, ui->EdtLocalRealizacao, ui->EdtNumeroJavu, ui->EdtArea,
                         ui->EdtSequencia, ui->EdtIne}) {
        e->clear();
        normal(e);
    }
    for (QLabel *p : {ui->PnlAcao, ui->PnlCIDPrincipal2, ui->PnlCBO, ui->PnlEquipe, ui->PnlTipoEquipe, ui->PnlIne,
                      ui->PnlTipoEquipeIne})
        p->clear();
    ui->CbServico->setCurrentIndex(-1);
    ui->CbClassificacao->setCurrentIndex(-1);
}

void TFrm_QOX_AD::LimparCamposAcao()
{
    m_estado = EstadoAcao::Ocioso;
    m_linhaAlterada.clear();
    ui->btnIncluir->setText(QStringLiteral("Incluir"));
    ui->BtnAlterar->setText(QStringLiteral("Alterar"));
    ui->BtnLimpar->setText(QStringLiteral("Limpar"));
    ui->btnIncluir->setEnabled(true);
    ui->BtnAlterar->setEnabled(true);
    ui->BtnExcluir->setEnabled(true);
    ui->BtnLimpar->setEnabled(false);
    normal(ui->btnIncluir);
    ui->Panel1->setEnabled(true);
    ui->GrdProcedimento->setEnabled(true);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsPaciente), true);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsSolicitacaoAutorizacao), true);
    limparValoresAcao();
}

void TFrm_QOX_AD::MostrarDescricoesAcao()
{
    for (QLineEdit *e : {ui->EdtCboProcedimento, ui->EdtArea, ui->EdtSequencia, ui->EdtCIDPrincipal2})
        normal(e);
    ui->PnlCBO->setText(ObterDescricaoCbo(m_c, apar(ui->EdtCboProcedimento)));
    ConsultaEquipe consulta{m_ctx.TREGISTRO_AD.CO_QUEX_EXECUTANTE.trimmed(),
                            apar(ui->EdtArea),
                            apar(ui->EdtSequencia),
                            apar(ui->EdtIne),
                            competencia(),
                            competencia(),
                            ui->NedtDtRealizacao->text()};
    if (competencia() < QLatin1String("201508")) {
        const EquipeEncontrada equipe = ObterEquipe(m_c, consulta);
        ui->PnlEquipe->setText(equipe.nome);
        if (!equipe.tipo.trimmed().isEmpty())
            ui->PnlTipoEquipe->setText(ObterDescricaoTipoEquipe(equipe.tipo));
    } else if (!apar(ui->EdtIne).isEmpty()) {
        const EquipeEncontrada equipe = ObterEquipe(m_c, consulta);
        ui->PnlIne->setText(equipe.nome);
        if (!equipe.tipo.trimmed().isEmpty())
            ui->PnlTipoEquipeIne->setText(ObterDescricaoTipoEquipe(equipe.tipo));
    }
    ui->PnlAcao->setText(ObterDescricaoProcedimento(m_c, zeros(apar(ui->EdtAcao), 10)));
    ui->PnlCIDPrincipal2->setText(ObterDescricaoCid(m_c, apar(ui->EdtCIDPrincipal2)));
}

int TFrm_QOX_AD::linhaAtual() const
{
    if (m_modelo->rowCount() == 0)
        return -1;
    const QModelIndex atual = ui->GrdProcedimento->currentIndex();
    return atual.isValid() ? atual.row() : 0;
}

AcaoGravada TFrm_QOX_AD::acaoDoFormulario() const
{
    AcaoGravada a;
    a.CO_ACAO = zeros(apar(ui->EdtAcao), 10);
    a.CO_CID_PRINCIPAL = psi() ? QString() : apar(ui->EdtCIDPrincipal2);
    a.DT_REALIZACAO = anoMesDia(ui->NedtDtRealizacao);
    a.NO_QUANTIDADE = ui->EdtQtdProcedimento->text();
    a.CO_SERVICO = codigoDoItem(ui->CbServico);
    a.CO_CLASSIFICACAO = codigoDoItem(ui->CbClassificacao);
    a.CO_CNS_MEDICO = zeros(apar(ui->EdtCNSProf), 15);
    a.CO_CBO = zeros(apar(ui->EdtCboProcedimento), 6);
    a.FL_ERRO = m_marca;
    a.FL_LOCAL_REALIZACAO = ui->EdtLocalRealizacao->text();
    a.CO_AUTORIZACAO = zeros(apar(ui->EdtNumeroJavu), 13);
    a.TP_INSTRUMENTO = m_ctx.InstrumentoAtual;
    const EquipeDaAcao equipe =
        ColunasEquipe(competencia(), apar(ui->EdtArea), apar(ui->EdtSequencia), apar(ui->EdtIne));
    a.CO_EQUIPE = equipe.CO_EQUIPE;
    a.CO_INE = equipe.CO_INE;
    return a;
}

RegistroAcao TFrm_QOX_AD::acaoParaRegras(const AcaoGravada &g) const
{
    RegistroAcao a;
    a.CO_ACAO = g.CO_ACAO;
    a.DT_REALIZACAO = g.DT_REALIZACAO;
    a.NO_QUANTIDADE = g.NO_QUANTIDADE.trimmed();
    a.CO_CID_PRINCIPAL = g.CO_CID_PRINCIPAL.trimmed();
    a.CO_CNS_MEDICO = g.CO_CNS_MEDICO;
    a.CO_CBO = g.CO_CBO;
    a.CO_EQUIPE = g.CO_EQUIPE;
    a.FL_LOCAL_REALIZACAO = g.FL_LOCAL_REALIZACAO.trimmed();
    a.CO_SERVICO = g.CO_SERVICO;
    a.CO_CLASSIFICACAO = g.CO_CLASSIFICACAO;
    a.CO_INE = g.CO_INE.trimmed();
    const QString equipe = g.CO_EQUIPE.trimmed();
    a.sequencia = equipe.left(8);
    a.area = equipe.mid(8, 4);
    return a;
}

bool TFrm_QOX_AD::ValidarAcao()
{
    RegistroAtendimento r = CopiarFormularioParaRegistro();
    r.NO_AUTORIZACAO = zeros(apar(ui->EdtNumeroJavu), 13);
    const AcaoGravada g = acaoDoFormulario();
    QList<RegistroAcao> outras;
    for (const ModeloAcoes::Linha &l : m_modelo->linhas())
        if (l.acao.linha != m_linhaAlterada)
            outras << acaoParaRegras(l.acao.acao);
    consistency::ClsConsistencia &e = m_visita.engine();
    e.referencias().novoRegistro();
    e.PularAutorizacaoUtilizada = false;
    const capture::ResultadoValidacaoAcao v = capture::ValidarAcao(e, movimento(), r, acaoParaRegras(g), outras);
    if (v.classificacaoObrigatoria)
        base::MsgAviso(m_n, QStringLiteral("Classificação é campo obrigatório !!!"));
    m_acaoConsistente = v.consistente;
    m_marca = v.consistente ? QStringLiteral("N") : QStringLiteral("S");
    return v.consistente;
}

void TFrm_QOX_AD::IncluirClicado()
{
    if (m_estado == EstadoAcao::Incluindo) {
        protegido(QStringLiteral("Erro ao incluir ação \r"), [this] {
            if (ConfirmarInclusao()) {
                LimparCamposAcao();
                BloquearCampos(m_modoBloqueio);
            }
        });
        return;
    }
    if (m_estado != EstadoAcao::Ocioso)
        return;
    ui->CbServico->setCurrentIndex(!psi() && ui->CbServico->count() > 0 ? 0 : -1);
    EntrarEdicaoAcao(EstadoAcao::Incluindo);
    LiberarCamposAcao();
    focar(ui->EdtAcao);
}

bool TFrm_QOX_AD::ConfirmarInclusao()
{
    const capture::AcaoDigitada nova{zeros(apar(ui->EdtAcao), 10), anoMesDia(ui->NedtDtRealizacao),
                                     apar(ui->EdtQtdProcedimento), zeros(apar(ui->EdtCNSProf), 15),
                                     zeros(apar(ui->EdtCboProcedimento), 6)};
    capture::InclusaoAcao decisao = capture::InclusaoPermitida;
    try {
        decisao = capture::VerificarInclusaoAcao(m_c, chave(), nova);
    } catch (const db::DbError &e) {
        base::MsgErro(m_n, QStringLiteral("Erro ao pesquisar ação  \r") + e.text());
        return false;
    }
    switch (decisao) {
    case capture::AcaoDuplicada:
        base::MsgAviso(m_n, QStringLiteral("Ação já informada com a mesma data, mesmo CNS Profissional e CBO"));
        return false;
    case capture::AcimaDoMaximo:
        base::MsgAviso(m_n, QStringLiteral("Esta inclusão irá ultrapassar a quantidade máxima permitida para a ação"));
        return false;
    case capture::RegraQuantidadeZero:
        base::MsgAviso(m_n, QStringLiteral("Atendimento que possue ação com quantidade = 0 a ação deve ser única \rou "
                                           "Atendimento que possui ação com quantidade > 0 não pode conter outras "
                                           "ações com quantidade = 0"));
        return false;
    case capture::InclusaoPermitida: break;
    }
    if (psi()) {
        QLineEdit *javu = ui->EdtNumeroJavu;
        normal(javu);
        consistency::ClsConsistencia &e = m_visita.engine();
        e.referencias().novoRegistro();
        if (const int cod = e.Procedimento.ValidarAutorizacaoAcao(e.referencias(), nova.procedimento, apar(javu),
                                                                  movimento(), chave())) {
            erro(ui->btnIncluir);
            if (!e.Menssagem.MsgCatalogoPergunta(m_n, cod, javu->text() + u'\r' + kDesejaContinuar, 0)) {
                erro(javu);
                javu->setEnabled(true);
                focar(javu);
                return false;
            }
        }
        normal(ui->btnIncluir);
    }
    if (!ValidarAcao()
        && base::MsgPergunta(m_n, QStringLiteral("Erro de consistência"),
                             QStringLiteral("Existem campos que não estão consistidos, deseja realmente gravar ?"))
               != base::Answer::Yes)
        return false;
    if (base::MsgConfirma(m_n, QStringLiteral("Inclusão de Atendimento Domiciliar"),
                          QStringLiteral("Confirma a inclusão da Ação : ") + ui->EdtAcao->text())
        != base::Answer::Ok)
        return false;  // still inserting, with everything typed
    const AcaoGravada a = acaoDoFormulario();
    const base::Resultado r = m_visita.IncluirAcao(chave(), a);
    if (!r.concluido()) {
        base::MsgErro(m_n, r.mensagem);
        return false;
    }
    m_noAutorizacao = a.CO_AUTORIZACAO;
    CarregarAcoes();
    return true;
}

void TFrm_QOX_AD::AlterarClicado()
{
    if (m_estado == EstadoAcao::Alterando) {
        protegido(QStringLiteral("Erro ao atualizar ação \r"), [this] {
            if (ConfirmarAlteracao()) {
                LimparCamposAcao();
                BloquearCampos(m_modoBloqueio);
                CarregarAcoes();
            }
        });
        return;
    }
    const int linha = linhaAtual();
    if (m_estado != EstadoAcao::Ocioso || linha < 0)
        return;
    const LinhaAcao l = m_modelo->linhas().at(linha).acao;
    const AcaoGravada &a = l.acao;
    EntrarEdicaoAcao(EstadoAcao::Alterando);
    m_linhaAlterada = l.linha;
    m_acaoAlterada = a;
    LiberarCamposAcao();
    protegido(QStringLiteral("Erro ao selecionar Serv/Class \r"), [&] {
        ui->EdtAcao->setText(a.CO_ACAO.trimmed());
        ui->NedtDtRealizacao->setText(diaMesAno(a.DT_REALIZACAO));
        ui->EdtQtdProcedimento->setText(a.NO_QUANTIDADE.trimmed());
        const QString servico = zeros(a.CO_SERVICO, 3);
        CarregarServicos(servico.isEmpty() ? ObterServicoDoInstrumento(m_ctx.InstrumentoAtual) : servico);
        if (!servico.isEmpty()) {
            int i = itemComCodigo(ui->CbServico, servico);
            if (i < 0) {
                ui->CbServico->addItem(servico + QStringLiteral(" - ") + ObterDescricaoServico(m_c, servico));
                i = ui->CbServico->count() - 1;
            }
            ui->CbServico->setCurrentIndex(i);
            if (ui->CbClassificacao->count() == 0)
                CarregarClassificacoes(servico);
        }
        const QString classificacao = zeros(a.CO_CLASSIFICACAO, 3);
        if (ui->CbClassificacao->count() > 0) {
            const int i = itemComCodigo(ui->CbClassificacao, classificacao);
            ui->CbClassificacao->setCurrentIndex(i < 0 ? 0 : i);
        }
        if (psi()) {
            ui->EdtNumeroJavu->setText(a.CO_AUTORIZACAO.trimmed().isEmpty() ? m_noAutorizacao
                                                                            : a.CO_AUTORIZACAO.trimmed());
            ui->EdtNumeroJavu->setEnabled(false);
            consistency::ClsConsistencia &e = m_visita.engine();
            e.referencias().novoRegistro();
            if (e.Procedimento.ValidarAutorizacaoAcao(e.referencias(), a.CO_ACAO, apar(ui->EdtNumeroJavu), movimento(),
                                                      chave())
                != 0)
                ui->EdtNumeroJavu->setEnabled(true);
        }
        ui->EdtCNSProf->setText(a.CO_CNS_MEDICO.trimmed());
        ui->EdtCboProcedimento->setText(a.CO_CBO.trimmed());
        if (competencia() < QLatin1String("201508")) {
            const QString equipe = a.CO_EQUIPE.trimmed();
            ui->EdtArea->setText(zeros(equipe.mid(8, 4), 4));
            ui->EdtSequencia->setText(zeros(equipe.left(8), 8));
        } else {
            ui->EdtIne->setText(a.CO_INE.trimmed());
        }
        ui->EdtCIDPrincipal2->setText(a.CO_CID_PRINCIPAL.trimmed());
        ui->EdtLocalRealizacao->setText(a.FL_LOCAL_REALIZACAO.trimmed());
        MostrarDescricoesAcao();
    });
    focar(ui->EdtQtdProcedimento);
}

bool TFrm_QOX_AD::ConfirmarAlteracao()
{
    if (!ValidarAcao()
        && base::MsgPergunta(m_n, QStringLiteral("Erro de consistência"),
                             QStringLiteral("Existem campos que não estão consistidos, deseja realmente gravar ?"))
               != base::Answer::Yes)
        return false;
    if (base::MsgConfirma(m_n, QStringLiteral("Lançamentos de Ações Realizadas"),
                          QStringLiteral("Confirma a alteração da ação :") + m_acaoAlterada.CO_ACAO)
        != base::Answer::Ok)
        return false;  // still altering, with everything typed
    const AcaoGravada a = acaoDoFormulario();
    const base::Resultado r = m_visita.AlterarAcao(chave(), m_linhaAlterada, a);
    if (r.falhou()) {
        base::MsgErro(m_n, r.mensagem);
        return false;
    }
    if (!r.concluido()) {
        base::MsgAviso(m_n, r.mensagem);  // the row has gone: the list is read again
        return true;
    }
    m_noAutorizacao = a.CO_AUTORIZACAO;
    return true;
}

void TFrm_QOX_AD::ExcluirAcaoClicado()
{
    const int linha = linhaAtual();
    if (m_estado != EstadoAcao::Ocioso || linha < 0)
        return;
    const LinhaAcao l = m_modelo->linhas().at(linha).acao;
    if (base::MsgConfirma(m_n, QStringLiteral("Exclusão de Ações"),
                          QStringLiteral("Confirma a exclusão da  ação : ") + l.acao.CO_ACAO)
        != base::Answer::Ok)
        return;
    const base::Resultado r = m_visita.ExcluirAcao(chave(), l.linha);
    if (r.concluido())
        base::MsgAviso(m_n, r.mensagem);
    else if (r.falhou())
        base::MsgErro(m_n, r.mensagem);
    else
        base::MsgAviso(m_n, r.mensagem);
    CarregarAcoes();
}

void TFrm_QOX_AD::LimparClicado()
{
    LimparCamposAcao();
    BloquearCampos(m_modoBloqueio);
}

// --- The record --------------------------------------------------------------------

RegistroAtendimento TFrm_QOX_AD::CopiarFormularioParaRegistro() const
{
    RegistroAtendimento r = m_ctx.TREGISTRO_AD;
    r.TP_INSTRUMENTO = m_ctx.TREGISTRO_AD.TP_INSTRUMENTO;
    r.NM_PACIENTE = apar(ui->EdtNomePaciente);
    r.NO_PRONTUARIO = apar(ui->EdtProtuarioPaciente);
    r.SG_SEXO = ui->EdtSexo->text();
    r.DT_NASC = anoMesDia(ui->EdtDtNascimentoPaciente);
    r.CO_MUNICIPIO = ui->PnlMunicipioPaciente->text().trimmed().left(6);
    r.CO_NACIONALIDADE = zeros(apar(ui->EdtNacionalidadePaciente), 3);
    r.CO_RACA_COR = zeros(apar(ui->EdtRacaCor), 2);
    r.CO_ETNIA = zeros(apar(ui->EdtEtniaPaciente), 4);
    r.NM_MAE = ui->EdtMaePaciente->text();
    r.NM_RESPONSAVEL = ui->EdtRespPaciente->text();
    r.DS_LOGRADOURO = ui->EdtEnderecoPaciente->text();
    r.NO_LOGRADOURO = ui->EdtNumeroPaciente->text();
    r.DS_COMPLEMENTO = ui->EdtComplPaciente->text();
    r.CO_CEP = digitos(ui->EdtCepPaciente->text());
    r.NO_TEL_CEL = apar(ui->EdtTelCelPaciente);
    r.NO_TEL_RES = apar(ui->EdtTelResPaciente);
    r.DT_FIM = anoMesDia(ui->NedDtFim);
    r.CO_ORIGEM_PACIENTE = zeros(apar(ui->EdtOrigem), 2);
    DefinirMotivoSaidaPorDestino(r, ui->EdtDestino->text());
    r.CO_CID_PRINCIPAL = ui->EdtCIDPrincipal1->text();
    r.CO_CID_CAUSAS = ui->EdtCIDCausas->text();
    r.FL_COB_EST_SAUDE_FAMILIA = ui->EdtCESF->text();
    r.CO_QUEX_ESF = zeros(apar(ui->QUEX_ESF), 7);
    r.FL_SITUACAO_RUA = ui->EdtSituacaoRua->text();
    r.FL_USUARIO_DROGA =
        capture::MontarUsuarioDroga(ui->CkAlcool->isChecked(), ui->CkCrack->isChecked(), ui->CkOutras->isChecked());
    r.NO_AUTORIZACAO = m_noAutorizacao;
    r.DS_BAIRRO = ui->edtBairro->text();
    r.DS_EMAIL = ui->edtEmail->text();
    r.CO_CDN_IT_LOGRADOURO = ui->edtLogradouro->text();
    return r;
}

void TFrm_QOX_AD::pintarMarcas()
{
    using consistency::Campo;
    const consistency::MarcasCampos &m = m_visita.engine().Marcas;
    const QList<std::pair<QWidget *, std::optional<Campo>>> campos{
        {ui->EdtNomePaciente, Campo::Nome},
        {ui->EdtProtuarioPaciente, std::nullopt},
        {ui->EdtSexo, Campo::Sexo},
        {ui->EdtDtNascimentoPaciente, Campo::DataNascimento},
        {ui->EdtNacionalidadePaciente, Campo::Nacionalidade},
        {ui->EdtRacaCor, Campo::RacaCor},
        {ui->EdtEtniaPaciente, Campo::Etnia},
        {ui->EdtMaePaciente, Campo::NomeMae},
        {ui->EdtRespPaciente, std::nullopt},
        {ui->EdtEnderecoPaciente, Campo::Logradouro},
        {ui->EdtNumeroPaciente, Campo::NumeroLogradouro},
        {ui->EdtComplPaciente, std::nullopt},
        {ui->edtBairro, Campo::Bairro},
        {ui->edtLogradouro, Campo::TipoLogradouro},
        {ui->EdtCepPaciente, Campo::Cep},
        {ui->EdtTelCelPaciente, Campo::TelefoneCelular},
        {ui->EdtTelResPaciente, Campo::TelefoneResidencial},
        {ui->NedDtFim, Campo::DataConclusao},
        {ui->EdtOrigem, Campo::Origem},
        {ui->EdtDestino, Campo::Destino},
        {ui->EdtCIDPrincipal1, Campo::CidPrincipal},
        {ui->EdtCIDCausas, Campo::CidCausas},
        {ui->EdtCESF, Campo::CoberturaEsf},
        {ui->QUEX_ESF, Campo::QuexEsf},
        {ui->EdtSituacaoRua, Campo::SituacaoRua},
        {ui->EdtNumeroJavu, Campo::Autorizacao},
    };
    for (const auto &[w, campo] : campos)
        (campo && m.emErro(*campo)) ? erro(w) : normal(w);
}

void TFrm_QOX_AD::GravarClicado()
{
    const RegistroAtendimento r = CopiarFormularioParaRegistro();
    const bool novo = m_ctx.NovoAtendimento || m_ctx.AtendimentoContinuidade;
    const capture::ResultadoGravacao g = m_visita.Gravar(r, novo, m_marca, QDate::currentDate());
    if (!g.concluido()) {
        // Nothing was committed; the window keeps every field and action.
        base::MostrarMensagem(m_n, g.mensagem, QStringLiteral("ERRO"), 2);
        CarregarAcoes();
        return;
    }
    m_editado = false;
    m_ctx.Gravado = true;
    m_ctx.NovoAtendimento = false;
    m_ctx.AtendimentoContinuidade = false;
    if (g.consistenciaExecutada)
        pintarMarcas();
    base::MostrarMensagem(m_n, g.mensagem, QStringLiteral("SUCESSO"), 3);
    for (const QString &a : g.avisos)
        base::MostrarMensagem(m_n, a, QStringLiteral("ERRO"), 2);
    sair();
}

void TFrm_QOX_AD::PendenciasClicado()
{
    ui->Erros_Memo->clear();
    ui->Aguarde_Label->setText(QStringLiteral("Aguarde, validando informações..."));
    ui->Aguarde_Label->show();
    ui->Aguarde_Label->repaint();
    const capture::VisitaAtendimento::ResultadoPendencias p = m_visita.Consistir(
        CopiarFormularioParaRegistro(), m_ctx.NovoAtendimento || m_ctx.AtendimentoContinuidade, QDate::currentDate());
    ui->Aguarde_Label->hide();
    if (!p.concluido()) {
        base::MsgErro(m_n, QStringLiteral("A CONSISTÊNCIA NÃO FOI EXECUTADA!\r") + p.mensagem);
        return;
    }
    pintarMarcas();
    ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);
    const int pagina = ui->JAVU_PageControl->indexOf(ui->TbsErro);
    if (p.erros.isEmpty()) {
        ui->Erros_Memo->clear();
        ui->JAVU_PageControl->setTabVisible(pagina, false);
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);
        base::MostrarMensagem(m_n, QStringLiteral("ATENDIMENTO OK!"), QStringLiteral("SUCESSO"), 3);
        return;
    }
    QStringList linhas;
    for (const ErroGravado &e : p.erros)
        linhas << e.codigo + QStringLiteral(" - ") + e.descricao;
    m_visita.engine().Menssagem.MsgCatalogoConfirmacao(m_n, 334, QString(), 1);
    ui->Erros_Memo->setPlainText(linhas.join(u'\n'));
    ui->JAVU_PageControl->setTabVisible(pagina, true);
    ui->JAVU_PageControl->setCurrentWidget(ui->TbsErro);
}

void TFrm_QOX_AD::ExcluirAtendimentoClicado()
{
    if (base::MsgPergunta(m_n, QStringLiteral("Exclusão de Atendimento Domiciliar"),
                          QStringLiteral("Confirma a exclusão do registro"))
        != base::Answer::Yes) {
        // Leaves only when that loses nothing.
        if (!pendente())
            sair();
        return;
    }
    const base::Resultado r = m_visita.Excluir(chave());
    if (!r.concluido()) {
        base::MostrarMensagem(m_n, r.mensagem, QString(), 5);
        return;
    }
    base::MsgAviso(m_n, QStringLiteral("Registro excluído com sucesso !!!"));
    m_editado = false;
    m_ctx.Excluido = true;
    sair();
}

void TFrm_QOX_AD::FecharClicado()
{
    if (!m_ctx.SomenteConsulta || pendente()) {
        const base::Message pergunta{QStringLiteral("AVISO"),
                                     QStringLiteral("TODAS AS INFORMAÇÕES SERÃO PERDIDAS. DESEJA REALMENTE SAIR?"),
                                     base::Icon::Question,
                                     base::Buttons::YesNo,
                                     false,
                                     true};
        if (m_n.show(pergunta) != base::Answer::Yes)
            return;
    }
    m_visita.Desistir();
    sair();
}
