// The entry window's field rules: what runs when the clerk leaves a field,
// and what follows the emptying of one.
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

// --- Field rules -------------------------------------------------------------------

void TFrm_QOX_AD::RegistrarRegras()
{
    // Every rule below that captures e holds a reference to the engine returned here, so the
    // engine owned by m_visita must stay the same object for as long as the rules can run.
    consistency::ClsConsistencia &e = m_visita.engine();
    // The three flag sets combine PulaSair, PulaGravar and PulaLimpar in different ways and go to
    // regra with each field. Rules given 0 instead (competência, action, second CID) test the
    // receptor against the Sair, Gravar and Limpar buttons themselves where that matters.
    const unsigned padrao = PulaSair | PulaGravar;
    const unsigned semGravar = PulaSair | PulaLimpar;          // nationality, destination, § fields
    const unsigned acao = PulaSair | PulaGravar | PulaLimpar;  // ‡ fields
    // A callable rather than a captured reference, so each rule asks the engine for its reference
    // set at the moment the rule runs.
    auto ref = [this]() -> consistency::Referencias & { return m_visita.engine().referencias(); };

    // An empty name is marked and warned about and keeps its text; a filled one is rewritten
    // without special characters.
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
        // If the date check gives a code and the clerk does not accept, the rule stops; an
        // accepted warning still goes on to the default below.
        const int cod = e.Paciente.ValidarDataNascimento(f->text(), ui->EdtDtInicioAcoes->text(), movimento());
        if (cod != 0 && !perguntar(f, cod, 'W'))
            return;
        // An adult's responsible person is, unless named, the patient.
        if (temDigitos(f) && CalcularIdade(f->text(), ui->EdtDtInicioAcoes->text()) > 17
            && apar(ui->EdtRespPaciente).isEmpty())
            ui->EdtRespPaciente->setText(ui->EdtNomePaciente->text());
    });
    // Passing true selects the validating path of the shared helpers, which also clears dependent
    // fields; false only refreshes descriptions and enabled state.
    regra(ui->EdtNacionalidadePaciente, semGravar, [this](QWidget *) { regraNacionalidade(true); });
    regra(ui->EdtRacaCor, padrao, [this](QWidget *) { regraRacaCor(true, true); });
    regra(ui->EdtEtniaPaciente, padrao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtEtniaPaciente;
        normal(f);
        // The code is padded before validation, with race and nationality padded to their own
        // widths. The description is filled only when the check passes with code 0, not after an
        // accepted warning.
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
        // The mother's name is cleaned before validation and written back whatever the result. On
        // a code the answer to the question is ignored and the responsible field is left alone.
        QString mae = RemoverCaracteresEspeciais(f->text());
        const int cod = e.Paciente.ValidarNomeMae(mae);
        f->setText(mae);
        if (cod != 0) {
            perguntar(f, cod, 'P');
            return;
        }
        // This rule and the birth-date rule both fill an empty responsible field, so whichever of
        // the two runs first with it empty decides its value.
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
        // The neighbourhood field is reset and cleaned here as well, though this rule validates
        // only the street.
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
    // Registered with PulaSair only. A code is reported straight through the catalog message and
    // its answer is not used, so the focus step below runs in every case.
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
        // The cell and residential numbers are checked together. The message is the field's text
        // with a trailing carriage return, and only an accepted warning moves on to the
        // residential phone.
        if (const int cod = e.Paciente.ValidarTelefones(f->text(), ui->EdtTelResPaciente->text())) {
            if (perguntar(f, cod, 'E', f->text() + u'\r'))
                focar(ui->EdtTelResPaciente);
        }
    });
    // Shared by the residential phone and the e-mail field. When a cell number is present, the
    // rule only clears the residential marking. Otherwise the residential number is checked in
    // both positions and the cell field is marked, and the answer decides between moving on to
    // street situation and staying on the residential phone.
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
            // The question appends a continue prompt to the field text. An accepted answer skips
            // to origin, or to the conclusion date when origin is disabled.
            if (perguntar(f, cod, 'P', f->text() + QStringLiteral("\rDESEJA CONTINUAR?")))
                focar(ui->EdtOrigem->isEnabled() ? static_cast<QWidget *>(ui->EdtOrigem) : ui->NedDtFim);
        }
    });
    // Shared by the conclusion date and EdtDtInicio2, but it always checks NedDtFim's text. A date
    // with no digits returns before any marking is reset. A filled one is checked against the
    // start date, the work month and the latest realization date stored under chave().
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
        // Origin is padded to two characters, and its description is shown even when the check
        // gives a code.
        f->setText(zeros(f->text(), 2));
        if (const int cod = e.Autorizacao.ValidarOrigem(ref(), apar(f), m_ctx.InstrumentoAtual))
            perguntar(f, cod, 'E');
        ui->PnlOrigem->setText(ObterDescricaoOrigem(m_c, apar(f), m_ctx.InstrumentoAtual));
    });
    regra(ui->EdtDestino, semGravar, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtDestino;
        normal(f);
        f->setText(zeros(f->text(), 2));
        // The conclusion date's marking is reset first; on a code the rule stops before touching
        // the date's enabled state.
        normal(ui->NedDtFim);
        if (const int cod = e.Autorizacao.ValidarDestino(ref(), apar(f), m_ctx.InstrumentoAtual)) {
            perguntar(f, cod, 'E');
            return;
        }
        ui->PnlMotCobProcedimento->setText(ObterDescricaoDestino(m_c, apar(f), m_ctx.InstrumentoAtual));
        // Destination 00 clears and disables the conclusion date and moves on to BitBtn2. Any
        // other accepted destination opens the date and focuses it.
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
        // Outside psi() a blank CID is skipped before its marking is reset. Under psi() a blank
        // one is still looked up and, having no description, raises code 96.
        if (!psi() && cid.isEmpty())
            return;
        normal(f);
        const QString descricao = ObterDescricaoCid(m_c, cid);
        ui->PnlCIDPrincipal->setText(descricao);
        // Declining the code-96 question leaves the second CID untouched. Otherwise the second CID
        // and its button are disabled, and with ServicoPsiAtivo the principal CID and its
        // description are copied into them.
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
        // A blank cause CID is allowed. A filled one is checked against the work month and the sex
        // field, and its description is shown only when it passes.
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
        // QUEX_ESF opens only for S, whatever the clerk answered, but focus moves there only when
        // the coverage is valid or the warning is accepted. Any change to EdtCESF has already
        // cleared and closed QUEX_ESF through RegistrarMudancas.
        const bool sim = cod == 0 || perguntar(f, cod, 'P');
        ui->QUEX_ESF->setEnabled(apar(f) == QLatin1String("S"));
        if (sim && ui->QUEX_ESF->isEnabled())
            focar(ui->QUEX_ESF);
    });
    regra(ui->QUEX_ESF, padrao, [this, &e](QWidget *) {
        QLineEdit *f = ui->QUEX_ESF;
        normal(f);
        // Padded to seven characters. An accepted warning moves on to the destination; a declined
        // one moves nothing.
        f->setText(zeros(f->text(), 7));
        if (const int cod = e.Autorizacao.ValidarEstabelecimentoEsf(apar(f)))
            if (perguntar(f, cod, 'E'))
                focar(ui->EdtDestino);
    });
    regra(ui->EdtCompetencia, 0, [this](QWidget *) { ajustarPaginaEquipe(); });

    // The action fields.
    regra(ui->EdtAcao, 0, [this, &e, ref](QWidget *receptor) {
        QLineEdit *f = ui->EdtAcao;
        // Moving to a tab does not check the action, and neither does leaving a blank action for
        // Sair, Gravar or Limpar, so those buttons still act on an empty row.
        if (qobject_cast<QTabBar *>(receptor))
            return;
        if (apar(f).isEmpty() && (receptor == ui->BtnSair || receptor == ui->BtnGravar || receptor == ui->BtnLimpar))
            return;
        // Each action-field rule raises m_acaoConsistente first and lowers it when its check
        // reports a code. In this rule it is lowered for any code except 119, which is handled
        // apart.
        m_acaoConsistente = true;
        normal(f);
        const QString proc = zeros(apar(f), 10);
        consistency::ContextoProcedimento ctx;
        ctx.instrumento = m_ctx.InstrumentoAtual;
        ctx.competencia = competencia();
        ctx.sexo = apar(ui->EdtSexo);
        ctx.idade = CalcularIdade(ui->EdtDtNascimentoPaciente->text(), ui->EdtDtInicioAcoes->text());
        // The other actions sent to the check skip the row being edited and every row with the
        // same procedure code. With rows X, Y and Z, Y under edit and X typed, only Z is sent.
        for (const ModeloAcoes::Linha &l : m_modelo->linhas())
            if (l.acao.linha != m_linhaAlterada && l.acao.acao.CO_ACAO != proc)
                ctx.outrasAcoes << l.acao.acao.CO_ACAO;
        const int cod = e.Procedimento.ValidarProcedimento(ref(), proc, ctx);
        // Code 119 is not a question: the field is marked, a warning names the instrument, and
        // focus returns to the action.
        if (cod == 119) {
            erro(f);
            base::MsgAviso(m_n,
                           QStringLiteral("Procedimento não admitido para o instrumento ") + m_ctx.InstrumentoAtual);
            focar(f);
            return;
        }
        if (cod != 0) {
            m_acaoConsistente = false;
            // Any other code asks. Declining stops before the description and services; accepting
            // jumps to the realization date.
            if (!perguntar(f, cod, 'W'))
                return;
            focar(ui->NedtDtRealizacao);
        }
        ui->PnlAcao->setText(ObterDescricaoProcedimento(m_c, proc));
        ui->EdtNumeroJavu->setEnabled(false);
        // Under psi() the reference set is reset for a new record before the authorization check.
        // A code opens EdtNumeroJavu for entry; otherwise the field stays disabled.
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
        // A quantity that is not an integer gives 092 without calling ConsistirQuantidade, and 092
        // becomes code 92 below. The procedure is passed in both procedure positions.
        const QString r = numero ? ConsistirQuantidade(m_c, proc, proc, movimento(),
                                                       {ui->EdtDtInicioAcoes->text(), ui->NedDtFim->text()}, q)
                                 : QStringLiteral("092");
        const int cod = r.toInt();
        // Code 121 is accepted like 0, leaving the action consistent without a question.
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
        // The CBO is padded to six before its marking is reset, and its description is shown
        // whether or not the check passes.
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
        // The missing-action warning comes before the button test, so it appears even when the
        // clerk leaves for Sair, Gravar or Limpar. Clearing the field also runs its emptying
        // handler.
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
        // When the procedure has CIDs for the work month, the second CID goes through the full
        // check. Otherwise it only needs a known description, or code 96 is asked.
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
        // Blank is allowed; a filled value must be exactly C or T.
        if (!l.isEmpty() && l != QLatin1String("C") && l != QLatin1String("T")) {
            erro(f);
            aviso(m_n, QStringLiteral("LOCAL DE REALIZAÇÃO INVÁLIDO!"));
        }
    });
    regra(ui->EdtNumeroJavu, acao, [this, &e, ref](QWidget *) {
        QLineEdit *f = ui->EdtNumeroJavu;
        // Raised and passed by pointer for this one check. The reference set is reset for a new
        // record before the check runs.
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
    // The parameter hides the member function perguntar, hence this->perguntar below. With false
    // the field is neither checked nor rewritten, but the padded code still drives the description
    // and the ethnicity state.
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
    // Ethnicity is left as it is only for nationality 010 with race 05, and any other pair
    // disables it. Only the validating path clears its contents, so an opened record keeps its
    // stored ethnicity visible. Opening ethnicity is left to regraRacaCor.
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
    // Opens or closes ethnicity and its button. Closing clears it only on the validating path;
    // opening focuses it only when focarEtnia is set.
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
    // Ethnicity opens only for race 05 with nationality 010. Race 05 with nationality 020 closes
    // it and, when validating, clears it.
    etnia(raca == QLatin1String("05") && nacional);
    const QString descricao = ObterDescricaoCdn54(m_c, raca);
    ui->PnlRacaCor->setText(descricao);
    if (!descricao.trimmed().isEmpty() && nacional && raca == QLatin1String("05"))
        etnia(true);
}

void TFrm_QOX_AD::regraCep(bool perguntar)
{
    QLineEdit *f = ui->EdtCepPaciente;
    // Only the CEP's digits are kept, so a mask's separators do not count. The question's last
    // argument is the field's enabled state.
    const QString cep = digitos(f->text());
    if (perguntar) {
        normal(f);
        if (const int cod = m_visita.engine().Paciente.ValidarCep(m_visita.engine().referencias(), cep))
            this->perguntar(f, cod, 'P', {}, f->isEnabled());
    }
    // A blank CEP, or one LerCep does not find, leaves the UF and municipality panels as they
    // were; emptying is handled by the CEP's emptying handler.
    if (cep.isEmpty())
        return;
    if (const std::optional<CepEncontrado> achado = LerCep(m_c, cep)) {
        ui->PnlUF->setText(achado->uf);
        // The municipality panel shows the full code, a dash and the name found by the code's
        // first six characters: 1234567 is looked up as 123456.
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
    // The handler runs on every text change, including setText from other rules. It fires when the
    // text is blank after trimming or, for a masked field, has no digits, since QLineEdit returns
    // a mask's literal characters even when nothing is typed.
    auto vazio = [this](QLineEdit *e, std::function<void()> limpar) {
        connect(e, &QLineEdit::textChanged, this, [e, limpar] {
            if (e->text().trimmed().isEmpty() || (digitos(e->text()).isEmpty() && !e->inputMask().isEmpty()))
                limpar();
        });
    };
    // Clearing ethnicity here in turn runs the ethnicity handler below, which clears its
    // description. Unlike the race handler, this one does not disable ethnicity.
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
    // Emptying the destination undoes what the destination rule opened: the conclusion date is
    // cleared, disabled and unmarked.
    vazio(ui->EdtDestino, [this] {
        ui->PnlMotCobProcedimento->clear();
        ui->NedDtFim->clear();
        ui->NedDtFim->setEnabled(false);
        normal(ui->NedDtFim);
    });
    // Clearing the second CID here also runs its own handler, which clears its description and
    // marking.
    vazio(ui->EdtCIDPrincipal1, [this] {
        ui->PnlCIDPrincipal->clear();
        ui->EdtCIDPrincipal2->clear();
        ui->PnlCIDPrincipal2->clear();
    });
    // Not through vazio: any change to ESF coverage, not only emptying, clears and closes
    // QUEX_ESF, which the coverage rule reopens for S.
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
    // Emptying the action clears the CBO and the second CID, whose own handlers then clear their
    // descriptions.
    vazio(ui->EdtAcao, [this] {
        ui->PnlAcao->clear();
        ui->EdtCboProcedimento->clear();
        ui->EdtCIDPrincipal2->clear();
    });
    vazio(ui->EdtCboProcedimento, [this] { ui->PnlCBO->clear(); });
}
