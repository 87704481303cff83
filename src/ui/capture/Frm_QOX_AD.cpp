/*
 * Entry window for one care record, titled "Atendimento Domiciliar" or, when psi() holds,
 * "Atendimento Psicossocial", working on the capture context handed in by its caller. On its first
 * show, Ativar fills the pages from the context's record and the patient registry, then locks
 * fields according to the mode. While the clerk types, focus changes run the rule registered for
 * the field being left, and F1 or the field's button opens a TFrmLocalizar lookup. Saving,
 * checking, deleting and giving up all copy the form into a record and go through m_visita. The
 * outcome goes back as flags in m_ctx, and the window closes only through sair.
 */
#include "ui/capture/Frm_QOX_AD.h"
#include "ui_Frm_QOX_AD.h"

#include "ui/capture/CamposAtendimento.h"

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

using namespace campos;
using namespace domain;

const QString TFrm_QOX_AD::kEnderecoCartao = QStringLiteral("https://cns.saude.gov.br/novocartao/");

// The flags keep only a title bar with a minimize button, so the window offers no close or
// maximize button of its own. m_visita is built from the connection, the notifier and the
// context's movement competence before the body runs.
TFrm_QOX_AD::TFrm_QOX_AD(db::Connection &c, base::Notifier &n, capture::ContextoCaptura &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_c(c), m_n(n), m_ctx(ctx), ui(std::make_unique<Ui::TFrm_QOX_AD>()), m_visita(c, n, ctx.CompetenciaMovimento),
      m_modelo(new ModeloAcoes(this))
{
    ui->setupUi(this);
    // An empty or blank instrument type takes the current instrument, so every record later copied
    // from TREGISTRO_AD carries one.
    if (m_ctx.TREGISTRO_AD.TP_INSTRUMENTO.trimmed().isEmpty())
        m_ctx.TREGISTRO_AD.TP_INSTRUMENTO = m_ctx.InstrumentoAtual;
    ui->GrdProcedimento->setModel(m_modelo);
    ui->GrdProcedimento->horizontalHeader()->setStretchLastSection(true);
    ui->GrdProcedimento->verticalHeader()->hide();

    // The typing rule of every field (a paste obeys it too).
    struct Campo {
        // The field that this entry prepares.
        QLineEdit *e;
        // The maximum length handed to PrepararCampoTeclado; for example, 30 for the patient's
        // name.
        int n;
        // True only for EdtAcao and EdtIne in the list below.
        bool misto;
        // Extra characters accepted beyond the normal set; only the e-mail field has any ("@._-").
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
        // The designed limit must be read before the next line lifts the widget's own limit to
        // QLineEdit's default of 32767. Otherwise PrepararCampoDigitos would receive 32767 instead
        // of the designed length.
        const int n = e->maxLength();
        e->setMaxLength(32767);
        PrepararCampoDigitos(e, n);
    }

    // Every edit of the two record pages counts as unsaved work.
    for (QWidget *pagina : {ui->TbsPaciente, ui->TbsSolicitacaoAutorizacao}) {
        // textEdited and clicked fire only on the clerk's own actions, not on setText or
        // setChecked. Filling the fields in Ativar therefore never sets m_editado, and only real
        // typing or clicking does.
        for (QLineEdit *e : pagina->findChildren<QLineEdit *>())
            connect(e, &QLineEdit::textEdited, this, [this] { m_editado = true; });
        for (QCheckBox *ck : pagina->findChildren<QCheckBox *>())
            connect(ck, &QCheckBox::clicked, this, [this] { m_editado = true; });
    }

    RegistrarRegras();
    RegistrarMudancas();

    // The lookups, by their buttons and by F1 in their fields.
    auto consulta = [this](QAbstractButton *botao, QLineEdit *campo, std::function<void()> abrir) {
        // The same callable is connected to the button and stored under the field in m_consultas.
        // F1 in keyPressEvent and LocalizarItem therefore run exactly what the button runs.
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
    // The sequence field has no button of its own; F1 there opens the same area-team lookup as
    // EdtArea.
    m_consultas.insert(ui->EdtSequencia, [this] { localizarEquipe(false); });
    consulta(ui->BtnIne, ui->EdtIne, [this] { localizarEquipe(true); });

    // Buttons.
    connect(ui->BtnAvancar2, &QPushButton::clicked, this, [this] {
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsSolicitacaoAutorizacao);
        // The end date is enabled only after localizarDestino picks a destination other than "00".
        // Until then the jump lands on the origin field.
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
        // activated fires only on the clerk's choice. Wrapping the call in protegido turns a
        // database error while loading the classifications into a message instead of an exception.
        protegido(QStringLiteral("Erro ao selecionar Serv/Class \r"),
                  [this] { CarregarClassificacoes(codigoDoItem(ui->CbServico)); });
    });
    connect(ui->GrdProcedimento, &QAbstractItemView::doubleClicked, this, [this] {
        // A double-click edits the selected action only when no action edit is in progress and
        // Alterar is enabled, so it cannot interrupt an inclusion or change already under way.
        if (m_estado == EstadoAcao::Ocioso && ui->BtnAlterar->isEnabled())
            AlterarClicado();
    });

    // focusChanged is application-wide; aoMudarFoco filters out every change outside this window.
    // Because this is the context object, the connection ends when the window is destroyed.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *antigo, QWidget *novo) { aoMudarFoco(antigo, novo); });
}

TFrm_QOX_AD::~TFrm_QOX_AD() = default;

// There is unsaved work when m_visita reports pending changes or the clerk has edited a field
// since the last successful save or delete.
bool TFrm_QOX_AD::pendente() const { return m_visita.pendente() || m_editado; }

// The competence is compared as text elsewhere (ajustarPaginaEquipe), so it is trimmed here to
// keep stray spaces out of those comparisons.
QString TFrm_QOX_AD::competencia() const { return m_ctx.TREGISTRO_AD.DT_COMPETENCIA.trimmed(); }

ChaveAtendimento TFrm_QOX_AD::chave() const { return m_ctx.TREGISTRO_AD.chave(); }

// --- Activation ---------------------------------------------------------------

void TFrm_QOX_AD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once: coming back from a lookup or a message must not reload what was typed.
    if (m_ativado)
        return;
    // Activation runs inside protegido, so a database error during loading shows a message instead
    // of leaving the dialog half built.
    protegido(QStringLiteral("Erro ao abrir o atendimento \r"), [this] { Ativar(); });
    // The flag is set even when Ativar failed, so a failed load is not retried on a later show.
    // While Ativar runs the flag is still false: aoMudarFoco ignores its focus moves, and
    // BloquearCampos opens ethnicity without checking codes.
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
    // The patient's key is shown as the CPF unless the CPF equals kCpfZerado, in which case the
    // CNS is shown.
    ui->EdtCNSCPFPaciente->setText(k.cpf != kCpfZerado ? k.cpf : k.cns);
    ui->EdtDtInicioAcoes->setText(diaMesAno(k.inicio));
    ui->EdtDtInicio2->setText(diaMesAno(k.inicio));

    ui->EdtProtuarioPaciente->setFocus();
    // Every activation starts editable and unlocked; only the stored-record branch below can make
    // the record read-only or lock it for continuation.
    m_ctx.SomenteConsulta = false;
    BloquearCampos(QStringLiteral("normal"));

    if (!m_ctx.NovoAtendimento) {
        CarregarAtendimento();
        MostrarDescricoes();
        if (m_ctx.AtendimentoContinuidade)
            BloquearCampos(QStringLiteral("continuidade"));
        // The movement fields are compared as text, so a record whose DT_MOVIMENTO sorts before
        // the current movement counts as an earlier movement. Such a record without errors becomes
        // read-only, unless it is a continuation, which is locked instead.
        if (r.DT_MOVIMENTO.trimmed() < movimento() && !m_ctx.AtendimentoComErro) {
            if (m_ctx.AtendimentoContinuidade)
                BloquearCampos(QStringLiteral("continuidade"));
            else
                m_ctx.SomenteConsulta = true;
        }
        // Stored errors are read by the record's key. A new record passes an empty list, which
        // hides the error tab.
        MostrarErrosGravados(LerErrosDoAtendimento(m_c, k));
    } else {
        MostrarErrosGravados({});
    }
    // Which registry flag applies follows the key shown above: the CPF flag when a CPF is present,
    // otherwise the CNS flag. A registered patient overwrites the patient fields just loaded from
    // the record.
    const bool porCpf = k.cpf != kCpfZerado;
    if ((porCpf && m_ctx.PacienteCadastradoCpf) || (!porCpf && m_ctx.PacienteCadastradoCns))
        CarregarPacienteCadastrado();
    AjustarInstrumento();
    LimparCamposAcao();
}

void TFrm_QOX_AD::MostrarErrosGravados(const QList<ErroGravado> &erros)
{
    // Each stored error becomes one line of the form "code - description".
    QStringList linhas;
    for (const ErroGravado &e : erros)
        linhas << e.codigo + QStringLiteral(" - ") + e.descricao;
    ui->Erros_Memo->setPlainText(linhas.join(u'\n'));
    const int pagina = ui->JAVU_PageControl->indexOf(ui->TbsErro);
    // The error tab is shown and made current only when the text is not blank; otherwise it is
    // hidden and the patient page comes to the front. focar can show it again when a field there
    // needs focus.
    if (!ui->Erros_Memo->toPlainText().trimmed().isEmpty()) {
        ui->JAVU_PageControl->setTabVisible(pagina, true);
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsErro);
    } else {
        ui->JAVU_PageControl->setTabVisible(pagina, false);
        ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);
    }
}

// Fills only the patient's identity and address fields, shared by the stored record and the
// registry load. Codes and phones are trimmed, names and address texts are kept as stored, and the
// CEP is cut down to its digits.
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
    // Drug use is stored as letters. After upper-casing, "A", "C" and "O" check Álcool, Crack and
    // Outras; for example, "ac" checks the first two boxes.
    const QString drogas = r.FL_USUARIO_DROGA.toUpper();
    ui->CkAlcool->setChecked(drogas.contains(u'A'));
    ui->CkCrack->setChecked(drogas.contains(u'C'));
    ui->CkOutras->setChecked(drogas.contains(u'O'));
    // No field shows the authorization number. It is held here so that
    // CopiarFormularioParaRegistro writes it back unchanged.
    m_noAutorizacao = r.NO_AUTORIZACAO.trimmed();
    CarregarAcoes();
}

void TFrm_QOX_AD::MostrarDescricoes()
{
    // Error marks are cleared on the coded fields before their descriptions are looked up again.
    for (QLineEdit *e : {ui->EdtNacionalidadePaciente, ui->EdtRacaCor, ui->EdtEtniaPaciente, ui->edtLogradouro,
                         ui->EdtOrigem, ui->EdtDestino, ui->EdtCIDPrincipal1, ui->EdtCIDCausas})
        normal(e);
    // Codes go through zeros with the table's width: 3 for nationality and 2 for race/colour. The
    // ethnicity test below compares these padded values.
    const QString nac = zeros(apar(ui->EdtNacionalidadePaciente), 3);
    const QString raca = zeros(apar(ui->EdtRacaCor), 2);
    ui->PnlNacionalidadePaciente->setText(ObterDescricaoCdn31(m_c, nac));
    // Ethnicity is locked here whatever the codes are; only its description depends on nationality
    // 010 with race/colour 05.
    ui->EdtEtniaPaciente->setEnabled(false);
    ui->BtnEtnia->setEnabled(false);
    if (nac == QLatin1String("010") && raca == QLatin1String("05"))
        ui->PnlEtniaPaciente->setText(ObterDescricaoCdn58(m_c, zeros(apar(ui->EdtEtniaPaciente), 4)));
    ui->PnlMotCobProcedimento->setText(
        ObterDescricaoDestino2(m_c, zeros(apar(ui->EdtDestino), 2), m_ctx.InstrumentoAtual));
    ui->PnlOrigem->setText(ObterDescricaoOrigem(m_c, zeros(apar(ui->EdtOrigem), 2), m_ctx.InstrumentoAtual));
    // The CID descriptions are looked up only when their fields are not empty.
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
    // Keeps the mode that the fields were last locked with.
    m_modoBloqueio = modo;
    // The action fields start disabled in every mode; nothing in this method enables them again.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->EdtAcao, ui->BtnAcao, ui->NedtDtRealizacao, ui->EdtQtdProcedimento, ui->CbServico, ui->CbClassificacao,
             ui->EdtCNSProf, ui->BtnCNSProf, ui->EdtCboProcedimento, ui->BtnCBO, ui->EdtIne, ui->BtnIne,
             ui->EdtCIDPrincipal2, ui->BtnCIDPrincipal2, ui->EdtLocalRealizacao, ui->EdtNumeroJavu, ui->NbEquipe})
        w->setEnabled(false);
    // Only "continuidade" locks the patient's identity and origin; any other mode text, "normal"
    // included, leaves them editable.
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
    // The drug-use group appears only for the psychosocial instrument.
    ui->GpbDrogas->setVisible(psi());
    ui->GroupBox6->setVisible(true);
    ajustarPaginaEquipe();
}

void TFrm_QOX_AD::ajustarPaginaEquipe()
{
    // Only the non-psychosocial instrument with a competence that sorts, as text, before the
    // constant uses the area/sequence team page. Every other case uses the INE page.
    const bool porArea = !psi() && competencia() < QLatin1String("201508");
    ui->NbEquipe->setCurrentWidget(porArea ? ui->Area_Seq : ui->INE);
}

// --- Rule mechanics -------------------------------------------------------------

void TFrm_QOX_AD::regra(QWidget *campo, unsigned pulo, std::function<void(QWidget *)> executar)
{
    // There is one rule per widget. QHash::insert replaces an earlier rule for the same widget.
    // pulo is a mask of PulaSair, PulaGravar and PulaLimpar.
    m_regras.insert(campo, Regra{pulo, std::move(executar)});
}

void TFrm_QOX_AD::aoMudarFoco(QWidget *antigo, QWidget *novo)
{
    // A rule runs when the clerk leaves a field for another control of this
    // window; never for a move a rule makes itself, nor while one runs.
    if (!m_ativado || m_emRegra || m_movendoFoco || !antigo || !novo)
        return;
    // Moves into or out of another window, such as a lookup or a message box, never run a rule.
    if (antigo->window() != this || novo->window() != this)
        return;
    const auto it = m_regras.constFind(antigo);
    if (it == m_regras.constEnd())
        return;
    // A rule flagged for Sair, Gravar or Limpar is skipped when the clerk leaves the field for
    // that button, so a half-typed field does not block leaving, saving or clearing.
    if (((it->pulo & PulaSair) && novo == ui->BtnSair) || ((it->pulo & PulaGravar) && novo == ui->BtnGravar)
        || ((it->pulo & PulaLimpar) && novo == ui->BtnLimpar))
        return;
    // The rule is copied out of the hash, so it keeps running even if m_regras changes while it
    // runs.
    const auto executar = it->executar;
    // m_emRegra blocks the rules that would otherwise fire from focus moves caused by the rule's
    // own messages and refocusing.
    m_emRegra = true;
    protegido(QStringLiteral("Erro ao consultar as tabelas \r"), [&] { executar(novo); });
    m_emRegra = false;
}

void TFrm_QOX_AD::protegido(const QString &contexto, const std::function<void()> &trabalho)
{
    // Only db::DbError is caught and shown with the context text before it; any other exception
    // passes on to the caller.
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
    // The earlier value is restored instead of cleared, so a focar nested inside another keeps the
    // outer move shielded from the rules.
    const bool antes = m_movendoFoco;
    m_movendoFoco = true;
    for (int i = 0; i < ui->JAVU_PageControl->count(); ++i) {
        QWidget *pagina = ui->JAVU_PageControl->widget(i);
        // The page that holds the widget is shown and made current first, since a widget on a
        // hidden page cannot take focus. For example, a field on TbsErro makes that tab visible
        // again.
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
    // Resetting to a default QPalette drops the red mark along with any other palette set on the
    // widget.
    w->setProperty("erro", false);
    w->setPalette(QPalette());
}

void TFrm_QOX_AD::erro(QWidget *w)
{
    // The dynamic "erro" property records the mark alongside the red Base and Button colours.
    w->setProperty("erro", true);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(Qt::red));
    p.setColor(QPalette::Button, QColor(Qt::red));
    w->setPalette(p);
}

bool TFrm_QOX_AD::perguntar(QLineEdit *campo, int codigo, char estilo, const QString &complemento, bool devolverFoco)
{
    erro(campo);
    // A null complemento means that the field's text followed by kDesejaContinuar is shown. An
    // empty but non-null complemento is shown as it is.
    const QString texto = complemento.isNull() ? campo->text() + u'\r' + kDesejaContinuar : complemento;
    consistency::ClsMenssagem &m = m_visita.engine().Menssagem;
    bool sim = false;
    // 'W' shows a catalogue warning and 'E' a catalogue error; any other style asks a question.
    switch (estilo) {
    case 'W': sim = m.MsgCatalogoAviso(m_n, codigo, texto, 0); break;
    case 'E': sim = m.MsgCatalogoErro(m_n, codigo, texto, 0); break;
    default: sim = m.MsgCatalogoPergunta(m_n, codigo, texto, 0); break;
    }
    // On a negative answer, focus returns to the field through focar, so no rule runs for that
    // move.
    if (!sim && devolverFoco)
        focar(campo);
    return sim;
}

// --- Keys -------------------------------------------------------------------------

void TFrm_QOX_AD::keyPressEvent(QKeyEvent *event)
{
    const int tecla = event->key();
    // Alt+F4 is refused with the same message that closeEvent gives.
    if (tecla == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        base::MsgAviso(m_n, QStringLiteral("Clique em Sair para sair do programa"));
        return;
    }
    // Escape is swallowed before QDialog sees it; otherwise QDialog's own handling would reject
    // and close the window.
    if (tecla == Qt::Key_Escape)
        return;
    QWidget *foco = focusWidget();
    if (tecla == Qt::Key_F1) {
        // F1 runs the lookup registered for the focused widget only while that widget is enabled.
        // Without an entry, the key falls through to QDialog.
        if (const auto it = m_consultas.constFind(foco); it != m_consultas.constEnd() && foco->isEnabled()) {
            (*it)();
            return;
        }
    }
    // Enter moves focus instead of pressing the default button. primeiro picks the first candidate
    // that is both enabled and visible, and focusNextChild is used when none is.
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        auto primeiro = [](std::initializer_list<QWidget *> ws) -> QWidget * {
            for (QWidget *w : ws)
                if (w->isEnabled() && w->isVisible())
                    return w;
            return nullptr;
        };
        QWidget *proximo = nullptr;
        // From the CBO field, the non-psychosocial instrument jumps to the team field of whichever
        // team page is current: EdtArea on the area page, EdtIne otherwise.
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
    // Only after sair has set m_saindo is a close handled as usual.
    if (m_saindo) {
        QDialog::closeEvent(event);
        return;
    }
    // Only the window's buttons close it; the window manager's close (Alt+F4) is told so.
    event->ignore();
    // Every other close is ignored, and only one that comes from the window system gets the
    // message.
    if (event->spontaneous())
        base::MsgAviso(m_n, QStringLiteral("Clique em Sair para sair do programa"));
}

void TFrm_QOX_AD::sair()
{
    // The flag is set before done, so the close that done triggers passes closeEvent. The result
    // is always Accepted; what happened is told by the flags in m_ctx.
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
    // The execution date goes to the lookup as the raw field text, while the procedure is the
    // action code passed through zeros with width 10.
    ctx.dataExecucao = ui->NedtDtRealizacao->text();
    ctx.procedimento = zeros(apar(ui->EdtAcao), 10);
    ctx.competenciaMovimento = movimento();
    return ctx;
}

bool TFrm_QOX_AD::localizar(int modo, QLineEdit *campo, QLabel *painel, bool soCodigo, QHash<QString, QString> *valores)
{
    // Only one lookup may be open at a time, and a disabled field never opens one.
    if (m_localizarAberto || !campo->isEnabled())
        return false;
    m_localizarAberto = true;
    bool escolhido = false;
    protegido(QStringLiteral("Erro ao consultar \r"), [&] {
        TFrmLocalizar janela(m_c, m_n, this);
        janela.IniciarConsulta(modo, contextoConsulta());
        // Mode 3 with no rows shows no dialog: the clerk is told to import and the action values
        // are cleared.
        if (modo == 3 && janela.modelo()->rowCount() == 0) {
            aviso(m_n, QStringLiteral("NÃO FOI ENCONTRADA NENHUMA AÇÃO PARA A COMPETENCIA ")
                           + FormatarCompetencia(movimento()) + QStringLiteral(", FAVOR IMPORTAR BDXUF!"));
            limparValoresAcao();
            return;
        }
        janela.exec();
        const QString codigo = janela.CodigoSelecionado();
        // Closing the lookup without a choice changes nothing and returns false.
        if (codigo.isEmpty())
            return;
        escolhido = true;
        campo->setText(codigo);
        if (painel && !soCodigo)
            painel->setText(janela.DescricaoSelecionada());
        if (valores)
            *valores = janela.ValoresSelecionados();
        normal(campo);
        // setText does not emit textEdited, so a choice counts as unsaved work here. This applies
        // only to fields on the patient and authorization pages.
        if (ui->TbsPaciente->isAncestorOf(campo) || ui->TbsSolicitacaoAutorizacao->isAncestorOf(campo))
            m_editado = true;
    });
    // The flag is cleared after protegido, so a database error inside the lookup does not leave
    // later lookups blocked.
    m_localizarAberto = false;
    // focar returns focus to the field with m_movendoFoco set, so coming back from the lookup runs
    // no rule.
    focar(campo);
    return escolhido;
}

void TFrm_QOX_AD::LocalizarItem(QWidget *campo)
{
    // Widgets without a registered lookup are ignored.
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
    // A cancelled lookup leaves the end date as it was. After a choice, the end date is enabled
    // only when the destination code is not "00".
    if (!localizar(17, ui->EdtDestino, ui->PnlMotCobProcedimento))
        return;
    ui->NedDtFim->setEnabled(false);
    if (zeros(apar(ui->EdtDestino), 2) != QLatin1String("00"))
        ui->NedDtFim->setEnabled(true);
}

void TFrm_QOX_AD::localizarAcao() { localizar(3, ui->EdtAcao, ui->PnlAcao); }

void TFrm_QOX_AD::localizarCbo()
{
    // Mode 2 is used when no action is typed and mode 15 once one is.
    localizar(apar(ui->EdtAcao).isEmpty() ? 2 : 15, ui->EdtCboProcedimento, ui->PnlCBO);
}

void TFrm_QOX_AD::localizarCidAcao()
{
    // The action's CID needs an action first; otherwise the field is cleared and focus goes to the
    // action field.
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
    // Both team lookups need digits in the execution date first.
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
    // The chosen code is split into two parts. For example, "123456789012" becomes area "1234" and
    // sequence "56789012".
    const QString codigo = ui->EdtArea->text();
    ui->EdtArea->setText(codigo.left(4));
    ui->EdtSequencia->setText(codigo.mid(4, 8));
    ui->PnlTipoEquipe->setText(ObterDescricaoTipoEquipe(valores.value(QStringLiteral("ESF_TIPO"))));
    focar(ui->EdtArea);
}

// --- The record --------------------------------------------------------------------

RegistroAtendimento TFrm_QOX_AD::CopiarFormularioParaRegistro() const
{
    // The copy starts from the context's record, so the key, competence, movement and other fields
    // this form does not show carry over unchanged.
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
    // The destination is not copied directly; DefinirMotivoSaidaPorDestino sets it on the record
    // from the field's text.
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
    // Every listed widget ends either red or reset. Pairs without an engine field (prontuário,
    // responsável and complemento) are always reset.
    for (const auto &[w, campo] : campos)
        (campo && m.emErro(*campo)) ? erro(w) : normal(w);
}

void TFrm_QOX_AD::GravarClicado()
{
    const RegistroAtendimento r = CopiarFormularioParaRegistro();
    // A continuation is saved as a new record, like a new record is.
    const bool novo = m_ctx.NovoAtendimento || m_ctx.AtendimentoContinuidade;
    const capture::ResultadoGravacao g = m_visita.Gravar(r, novo, m_marca, QDate::currentDate());
    if (!g.concluido()) {
        // Nothing was committed; the window keeps every field and action.
        base::MostrarMensagem(m_n, g.mensagem, QStringLiteral("ERRO"), 2);
        CarregarAcoes();
        return;
    }
    // After a successful save, nothing is pending and the context no longer counts as new or as a
    // continuation.
    m_editado = false;
    m_ctx.Gravado = true;
    m_ctx.NovoAtendimento = false;
    m_ctx.AtendimentoContinuidade = false;
    // Marks are repainted only when the save ran the consistency check, because only then does the
    // engine hold fresh marks.
    if (g.consistenciaExecutada)
        pintarMarcas();
    base::MostrarMensagem(m_n, g.mensagem, QStringLiteral("SUCESSO"), 3);
    // The success message comes first, then each warning as a separate error message, then the
    // window closes.
    for (const QString &a : g.avisos)
        base::MostrarMensagem(m_n, a, QStringLiteral("ERRO"), 2);
    sair();
}

void TFrm_QOX_AD::PendenciasClicado()
{
    ui->Erros_Memo->clear();
    // repaint draws the waiting text at once, since Consistir runs before control returns to the
    // event loop.
    ui->Aguarde_Label->setText(QStringLiteral("Aguarde, validando informações..."));
    ui->Aguarde_Label->show();
    ui->Aguarde_Label->repaint();
    const capture::VisitaAtendimento::ResultadoPendencias p = m_visita.Consistir(
        CopiarFormularioParaRegistro(), m_ctx.NovoAtendimento || m_ctx.AtendimentoContinuidade, QDate::currentDate());
    ui->Aguarde_Label->hide();
    // A check that could not run leaves the marks and the error page as they were; only the error
    // list was cleared.
    if (!p.concluido()) {
        base::MsgErro(m_n, QStringLiteral("A CONSISTÊNCIA NÃO FOI EXECUTADA!\r") + p.mensagem);
        return;
    }
    pintarMarcas();
    ui->JAVU_PageControl->setCurrentWidget(ui->TbsPaciente);
    const int pagina = ui->JAVU_PageControl->indexOf(ui->TbsErro);
    // With no errors, the error tab is hidden and "ATENDIMENTO OK!" is shown.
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
    // Catalogue message 334 is shown before the list is filled and the error tab is brought
    // forward.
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
    // A failed deletion keeps the window open with its fields.
    if (!r.concluido()) {
        base::MostrarMensagem(m_n, r.mensagem, QString(), 5);
        return;
    }
    base::MsgAviso(m_n, QStringLiteral("Registro excluído com sucesso !!!"));
    // Clearing m_editado together with setting Excluido lets the caller know the record is gone,
    // with nothing pending.
    m_editado = false;
    m_ctx.Excluido = true;
    sair();
}

void TFrm_QOX_AD::FecharClicado()
{
    // A read-only record with nothing pending closes without the question; any other case must
    // confirm that everything is lost.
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
    // Desistir on m_visita comes before sair in both cases: after the confirmation, or when the
    // record is read-only with nothing pending.
    m_visita.Desistir();
    sair();
}
