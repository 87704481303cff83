// The entry window's actions page: the grid, the Idle/Inserting/Altering
// machine and the writes of the visit.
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

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>

using namespace campos;
using namespace domain;

// --- Actions -----------------------------------------------------------------------

void TFrm_QOX_AD::CarregarAcoes()
{
    // Reads the visit's stored actions for the current key and hands them, each with its action
    // description and the record's work month, to the grid model. On a database error the grid
    // keeps what it showed before.
    try {
        QHash<QString, QString> descricoes;
        QList<ModeloAcoes::Linha> linhas;
        for (const LinhaAcao &l : domain::CarregarAcoes(m_c, chave())) {
            const QString codigo = l.acao.CO_ACAO.trimmed();
            // Descriptions are cached by trimmed code, so a code repeated on several rows costs
            // one lookup: three rows of the same action call ObterDescricaoProcedimento once.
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

// Fills the service combo for the given service and movement month; servicoDaLinha is accepted but
// not used. When the list comes back empty, the combo is not cleared and keeps its previous items
// and selection.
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
        // A single service is chosen for the clerk and locked, and its classifications are loaded
        // at once. For example, code "7" becomes "007" for both the combo text and the
        // classification query. With two or more services, nothing is selected and the combo stays
        // open.
        if (itens.size() == 1) {
            ui->CbServico->setCurrentIndex(0);
            ui->CbServico->setEnabled(false);
            CarregarClassificacoes(zeros(itens.first().codigo, 3));
        }
    });
}

void TFrm_QOX_AD::CarregarClassificacoes(const QString &servico)
{
    // Classifications depend on the instrument, the service, the action code padded to 10 digits
    // and the movement month, so they must be reloaded whenever any of these changes.
    const QList<ItemCodigo> itens =
        ListarClassificacoes(m_c, m_ctx.InstrumentoAtual, servico, zeros(apar(ui->EdtAcao), 10), movimento());
    ui->CbClassificacao->clear();
    for (const ItemCodigo &i : itens)
        ui->CbClassificacao->addItem(zeros(i.codigo, 3) + QStringLiteral(" - ") + i.nome);
    // Outside PSI the first classification is preselected. Under PSI one is preselected only when
    // it is the sole option; otherwise the clerk must choose.
    if (!psi())
        ui->CbClassificacao->setCurrentIndex(itens.isEmpty() ? -1 : 0);
    else
        ui->CbClassificacao->setCurrentIndex(itens.size() == 1 ? 0 : -1);
}

void TFrm_QOX_AD::LiberarCamposAcao()
{
    // Reads m_estado, so EntrarEdicaoAcao must run first; otherwise an alteration would leave its
    // key fields open.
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
    // Matches CarregarServicos, which locks the combo when it holds a single service.
    ui->CbServico->setEnabled(ui->CbServico->count() > 1);
}

// Puts the form into one of the two editing states. The button of the chosen state becomes "OK",
// the other is disabled, Limpar turns into "Desistir" and Excluir is locked until LimparCamposAcao
// undoes all of this.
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
    // Hiding the patient and authorization tabs keeps the clerk on the actions page until the
    // action is confirmed or abandoned.
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsPaciente), false);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsSolicitacaoAutorizacao), false);
}

// Clears only the values and the error colouring of the action fields and leaves the state and
// buttons alone. Both combos are left with no selection but keep their items.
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
    // Clearing the handle makes the next ValidarAcao compare the action against every stored row
    // again.
    m_estado = EstadoAcao::Ocioso;
    m_linhaAlterada.clear();
    ui->btnIncluir->setText(QStringLiteral("Incluir"));
    ui->BtnAlterar->setText(QStringLiteral("Alterar"));
    ui->BtnLimpar->setText(QStringLiteral("Limpar"));
    ui->btnIncluir->setEnabled(true);
    ui->BtnAlterar->setEnabled(true);
    ui->BtnExcluir->setEnabled(true);
    ui->BtnLimpar->setEnabled(false);
    // Clears the error mark that ConfirmarInclusao may have put on the Incluir button.
    normal(ui->btnIncluir);
    ui->Panel1->setEnabled(true);
    ui->GrdProcedimento->setEnabled(true);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsPaciente), true);
    ui->JAVU_PageControl->setTabVisible(ui->JAVU_PageControl->indexOf(ui->TbsSolicitacaoAutorizacao), true);
    limparValoresAcao();
}

// Refreshes the description panels from the codes now in the fields and resets the colouring of
// the codes it describes.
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
    // Work months are fixed-width "YYYYMM" strings, so text order is date order: "201507" <
    // "201508". Before that month the team is found by area and sequence and shown in PnlEquipe.
    // From then on it is found only when an INE is typed, and it is shown in the INE panels.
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

// Returns -1 for an empty grid and row 0 when the grid has rows but no current cell, so Alterar
// and Excluir then act on the first row.
int TFrm_QOX_AD::linhaAtual() const
{
    if (m_modelo->rowCount() == 0)
        return -1;
    const QModelIndex atual = ui->GrdProcedimento->currentIndex();
    return atual.isValid() ? atual.row() : 0;
}

// Builds the action to be stored from the fields, padding each code with zeros to its fixed width.
// The CID is dropped under PSI, and FL_ERRO takes the mark of the last ValidarAcao, so that check
// must run before this call for the mark to be current.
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
    // How the team columns are filled depends on the work month, mirroring the area/sequence
    // versus INE split in MostrarDescricoesAcao.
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
    // CO_EQUIPE holds the sequence in its first 8 characters and the area in the next 4. For
    // example, "123456780042" gives sequencia "12345678" and area "0042", the same split
    // AlterarClicado uses to fill the fields.
    const QString equipe = g.CO_EQUIPE.trimmed();
    a.sequencia = equipe.left(8);
    a.area = equipe.mid(8, 4);
    return a;
}

// Checks the typed action against the record, whose authorization is taken from the Javu field,
// and against the other stored actions. The result is kept in m_acaoConsistente and m_marca.
bool TFrm_QOX_AD::ValidarAcao()
{
    RegistroAtendimento r = CopiarFormularioParaRegistro();
    r.NO_AUTORIZACAO = zeros(apar(ui->EdtNumeroJavu), 13);
    const AcaoGravada g = acaoDoFormulario();
    QList<RegistroAcao> outras;
    // The row being altered is left out, so the action is not judged against its own stored copy.
    for (const ModeloAcoes::Linha &l : m_modelo->linhas())
        if (l.acao.linha != m_linhaAlterada)
            outras << acaoParaRegras(l.acao.acao);
    consistency::ClsConsistencia &e = m_visita.engine();
    // Resets the engine for a new record and re-enables the used-authorization check before each
    // run.
    e.referencias().novoRegistro();
    e.PularAutorizacaoUtilizada = false;
    const capture::ResultadoValidacaoAcao v = capture::ValidarAcao(e, movimento(), r, acaoParaRegras(g), outras);
    if (v.classificacaoObrigatoria)
        base::MsgAviso(m_n, QStringLiteral("Classificação é campo obrigatório !!!"));
    m_acaoConsistente = v.consistente;
    m_marca = v.consistente ? QStringLiteral("N") : QStringLiteral("S");
    return v.consistente;
}

// The Incluir button also serves as "OK". While inserting, a click confirms, and only a successful
// write returns the form to Idle and reapplies the lock mode. While altering, the click does
// nothing. From Idle, it starts a new action.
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
    // Outside PSI the first service is preselected. Under PSI the clerk picks one.
    ui->CbServico->setCurrentIndex(!psi() && ui->CbServico->count() > 0 ? 0 : -1);
    EntrarEdicaoAcao(EstadoAcao::Incluindo);
    LiberarCamposAcao();
    focar(ui->EdtAcao);
}

// Runs its steps in this order: the checks against stored actions (duplicate, maximum, zero
// quantity), the PSI authorization check, the consistency check, the confirmation, and finally the
// write. Any false return leaves the form in Inserting with everything typed.
bool TFrm_QOX_AD::ConfirmarInclusao()
{
    const capture::AcaoDigitada nova{zeros(apar(ui->EdtAcao), 10), anoMesDia(ui->NedtDtRealizacao),
                                     apar(ui->EdtQtdProcedimento), zeros(apar(ui->EdtCNSProf), 15),
                                     zeros(apar(ui->EdtCboProcedimento), 6)};
    // The default counts only when the query succeeds; a database error returns false before the
    // switch.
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
    // Under PSI a nonzero authorization code asks the clerk whether to go on. A refusal marks,
    // unlocks and focuses the Javu field. If the clerk goes on, the Incluir button's mark is
    // cleared.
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
    // An inconsistent action can still be written when the clerk answers Yes; it is then stored
    // with FL_ERRO "S".
    if (!ValidarAcao()
        && base::MsgPergunta(m_n, QStringLiteral("Erro de consistência"),
                             QStringLiteral("Existem campos que não estão consistidos, deseja realmente gravar ?"))
               != base::Answer::Yes)
        return false;
    if (base::MsgConfirma(m_n, QStringLiteral("Inclusão de Atendimento Domiciliar"),
                          QStringLiteral("Confirma a inclusão da Ação : ") + ui->EdtAcao->text())
        != base::Answer::Ok)
        return false;  // still inserting, with everything typed
    // Built after ValidarAcao so the stored error mark belongs to this action.
    const AcaoGravada a = acaoDoFormulario();
    const base::Resultado r = m_visita.IncluirAcao(chave(), a);
    if (!r.concluido()) {
        base::MsgErro(m_n, r.mensagem);
        return false;
    }
    // Kept so that a later PSI alteration of a row without its own authorization shows this
    // number.
    m_noAutorizacao = a.CO_AUTORIZACAO;
    CarregarAcoes();
    return true;
}

void TFrm_QOX_AD::AlterarClicado()
{
    // The Alterar button also serves as "OK". While altering, a click confirms, and success
    // returns the form to Idle, reapplies the lock mode and rereads the grid. From Idle with at
    // least one row, it loads the current row into the fields.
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
    // The handle picks the row that ConfirmarAlteracao rewrites and that ValidarAcao skips.
    m_linhaAlterada = l.linha;
    m_acaoAlterada = a;
    LiberarCamposAcao();
    protegido(QStringLiteral("Erro ao selecionar Serv/Class \r"), [&] {
        ui->EdtAcao->setText(a.CO_ACAO.trimmed());
        ui->NedtDtRealizacao->setText(diaMesAno(a.DT_REALIZACAO));
        ui->EdtQtdProcedimento->setText(a.NO_QUANTIDADE.trimmed());
        const QString servico = zeros(a.CO_SERVICO, 3);
        // A row with no service loads the service of the current instrument instead.
        CarregarServicos(servico.isEmpty() ? ObterServicoDoInstrumento(m_ctx.InstrumentoAtual) : servico);
        if (!servico.isEmpty()) {
            int i = itemComCodigo(ui->CbServico, servico);
            // A stored service missing from the current list is appended with its own description,
            // so the row's value can still be shown and kept.
            if (i < 0) {
                ui->CbServico->addItem(servico + QStringLiteral(" - ") + ObterDescricaoServico(m_c, servico));
                i = ui->CbServico->count() - 1;
            }
            ui->CbServico->setCurrentIndex(i);
            // Classifications are loaded here only when CarregarServicos did not load them, which
            // it does only for a single service.
            if (ui->CbClassificacao->count() == 0)
                CarregarClassificacoes(servico);
        }
        const QString classificacao = zeros(a.CO_CLASSIFICACAO, 3);
        if (ui->CbClassificacao->count() > 0) {
            const int i = itemComCodigo(ui->CbClassificacao, classificacao);
            // A stored classification not found in the list falls back to the first item.
            ui->CbClassificacao->setCurrentIndex(i < 0 ? 0 : i);
        }
        // Under PSI the authorization comes from the row, or else from the last one written. The
        // field stays locked unless the authorization check returns a nonzero code.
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
        // Before 201508 the stored team is split back into area (characters 8 to 11) and sequence
        // (the first 8); later months use the INE.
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
    // Quantity gets the focus because the action's key fields are locked while altering.
    focar(ui->EdtQtdProcedimento);
}

// Follows the same order as ConfirmarInclusao without the checks against stored actions. A refusal
// or a failed write returns false and leaves the form in Altering.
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
    // An outcome that neither failed nor completed still returns true, so the caller goes back to
    // Idle and rereads the grid.
    if (!r.concluido()) {
        base::MsgAviso(m_n, r.mensagem);  // the row has gone: the list is read again
        return true;
    }
    m_noAutorizacao = a.CO_AUTORIZACAO;
    return true;
}

void TFrm_QOX_AD::ExcluirAcaoClicado()
{
    // Deletion works only from Idle with at least one row, on the current row or on row 0.
    const int linha = linhaAtual();
    if (m_estado != EstadoAcao::Ocioso || linha < 0)
        return;
    const LinhaAcao l = m_modelo->linhas().at(linha).acao;
    if (base::MsgConfirma(m_n, QStringLiteral("Exclusão de Ações"),
                          QStringLiteral("Confirma a exclusão da  ação : ") + l.acao.CO_ACAO)
        != base::Answer::Ok)
        return;
    const base::Resultado r = m_visita.ExcluirAcao(chave(), l.linha);
    // Each outcome shows the visit's message, and the grid is reread in every case.
    if (r.concluido())
        base::MsgAviso(m_n, r.mensagem);
    else if (r.falhou())
        base::MsgErro(m_n, r.mensagem);
    else
        base::MsgAviso(m_n, r.mensagem);
    CarregarAcoes();
}

// Also handles "Desistir": the typed action is dropped without any write and the locks of the
// current mode are reapplied.
void TFrm_QOX_AD::LimparClicado()
{
    LimparCamposAcao();
    BloquearCampos(m_modoBloqueio);
}
