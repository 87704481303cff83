/*
 * Shows and manages the care-record list of the session's current instrument. The key panel
 * (month, establishment, patient identifier, admission date) and the error radio buttons build a
 * FiltroLista; listar counts the matches and hands a CursorLista to ModeloLista, which reads rows
 * in batches. Selecting a row shows F5/F3 hints and loads its actions into the lower grid.
 * Opening, including or continuing a record fills m_ctx, hides the list while the entry window
 * runs, then shows it and relists. m_emRegra keeps the focus-change rules from re-entering, and
 * m_reabrir with executar restarts the modal run that hiding ends.
 */
#include "ui/capture/FrmListaAcoes.h"
#include "ui_FrmListaAcoes.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/consistency/Engine.h"
#include "core/db/Error.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"
#include "ui/capture/Frm_QOX_AD.h"
#include "ui/capture/ModeloLista.h"
#include "ui/reference/FrmLocalizar.h"
#include "ui/widgets/CamposTexto.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>

using namespace domain;

// Shared by every list window and flipped on each header click, so the order alternates between
// clicks whatever column is clicked, and it carries over to the next opening of the window.
bool TFrmListaAcoes::s_ordemAscendente = false;

namespace {

QString digitosDe(const QString &texto)
{
    QString out;
    for (QChar ch : texto)
        if (ch.isDigit())
            out += ch;
    return out;
}

void aviso(base::Notifier &n, const QString &texto) { base::MostrarMensagem(n, texto, QStringLiteral("AVISO"), 1); }

// The typed competência "MM/YYYY" as stored; empty when the field has no digit.
QString competenciaDoCampo(const QLineEdit *e)
{
    // A field that holds only mask characters gives an empty string, meaning no month filter,
    // rather than a value from DesformatarCompetencia.
    return digitosDe(e->text()).isEmpty() ? QString() : DesformatarCompetencia(e->text().trimmed());
}

}  // namespace

// The consistency engine is built once with the processing month the session had when the window
// was created; the field rules below validate through it.
TFrmListaAcoes::TFrmListaAcoes(app::DmPrincipal &dm, app::Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint),
      m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmListaAcoes>()),
      m_engine(
          std::make_unique<consistency::ClsConsistencia>(dm.connection(), dm.notifier(), session.CompetenciaMovimento)),
      m_modelo(new ModeloLista(this)), m_acoes(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    // Digits only in the key fields, typed or pasted.
    PrepararCampoDigitos(ui->NedQUEXExecutante, 7);
    PrepararCampoDigitos(ui->EdtCNSCPFPaciente, 15);
    // Sets both fields back to QLineEdit's default maximum length, after the digit-only
    // preparation.
    ui->NedQUEXExecutante->setMaxLength(32767);
    ui->EdtCNSCPFPaciente->setMaxLength(32767);

    ui->DBGrid1->setModel(m_modelo);
    // The record number and error flag stay in the model for linha() to read, but are not shown as
    // columns.
    ui->DBGrid1->setColumnHidden(ModeloLista::ColNumero, true);
    ui->DBGrid1->setColumnHidden(ModeloLista::ColErro, true);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->installEventFilter(this);
    m_acoes->setHorizontalHeaderLabels({QStringLiteral("Ação"), QStringLiteral("Descrição"), QStringLiteral("QTD"),
                                        QStringLiteral("Dt.Realização"), QStringLiteral("Equipe"),
                                        QStringLiteral("CNS Profissional"), QStringLiteral("CBO")});
    ui->GrdProcedimento->setModel(m_acoes);
    ui->GrdProcedimento->verticalHeader()->hide();
    ui->GrdProcedimento->horizontalHeader()->setStretchLastSection(true);

    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { ordenarPor(c); });
    // Each model reset, from a new filter or a new order, selects the first row and refreshes the
    // hint and the action grid. With no rows, linhaAtualMudou empties the action grid.
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] {
        if (m_modelo->rowCount() > 0)
            ui->DBGrid1->setCurrentIndex(m_modelo->index(0, 0));
        linhaAtualMudou();
    });
    // Reported once the view has finished the layout or painting that read it.
    connect(
        m_modelo, &ModeloLista::falhaLeitura, this,
        [this](const QString &t) { falha(QStringLiteral("Erro ao listar os atendimentos \r"), t); },
        Qt::QueuedConnection);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { linhaAtualMudou(); });
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { abrirRegistroSelecionado(); });
    connect(ui->BtnEditar, &QPushButton::clicked, this, [this] { abrirRegistroSelecionado(); });
    connect(ui->BtnLocalizar, &QPushButton::clicked, this, [this] { FiltrarAtendimentos(); });
    connect(ui->BtnLimpar, &QPushButton::clicked, this, [this] { cancelar(); });
    connect(ui->Sair_2, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui->BtnIncluir, &QPushButton::clicked, this, [this] { IncluirClicado(); });
    connect(ui->BtnExcluir, &QPushButton::clicked, this, [this] { ExcluirClicado(); });
    connect(ui->BtnPaciente, &QToolButton::clicked, this, [this] { localizarPaciente(); });
    // Only "with errors" can enable deletion, and only while the list already has rows. The count
    // is read before the list is filtered again, and the other two buttons disable deletion.
    connect(ui->RdbComErros, &QRadioButton::clicked, this, [this] { filtroDeErros(true); });
    connect(ui->RdbSemErros, &QRadioButton::clicked, this, [this] { filtroDeErros(false); });
    connect(ui->RdbTodos, &QRadioButton::clicked, this, [this] { filtroDeErros(false); });
    // The rules run on every focus change in the application; aoMudarFoco ignores changes that do
    // not stay inside this visible window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *a, QWidget *n) { aoMudarFoco(a, n); });
}

TFrmListaAcoes::~TFrmListaAcoes() = default;

int TFrmListaAcoes::executar()
{
    // abrirEntrada sets m_reabrir while the list is modal because hiding ends exec(). The loop
    // then runs exec() again after the visit, and done() clears the flag so a real close ends the
    // loop.
    int resultado = QDialog::Rejected;
    do {
        m_reabrir = false;
        resultado = exec();
    } while (m_reabrir);
    return resultado;
}

void TFrmListaAcoes::done(int resultado)
{
    m_reabrir = false;
    QDialog::done(resultado);
}

void TFrmListaAcoes::falha(const QString &contexto, const QString &texto)
{
    base::MsgErro(m_dm.notifier(), contexto + texto);
}

// --- Opening and the list --------------------------------------------------------

void TFrmListaAcoes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts afresh: the first one, and the return from the entry window.
    if (!m_entradaAberta)
        Ativar();
}

void TFrmListaAcoes::Ativar()
{
    // Any continuity request from an earlier showing is dropped. The key is cleared and the list
    // goes back to the processing month.
    m_pedidoContinuidade = false;
    setWindowTitle(m_session.InstrumentoAtual == QLatin1String("AD")
                       ? QStringLiteral("Módulo Quiral - Atenção Domiciliar ")
                       : QStringLiteral("Módulo Quiral - Psicossocial"));
    LimparChaveAtual();
    ListarAtendimentos(m_session.CompetenciaMovimento);
    ui->MskCMPT->setText(FormatarCompetencia(m_session.CompetenciaMovimento));
    ui->MskCMPT->setFocus();
}

void TFrmListaAcoes::LimparFiltros()
{
    for (QLineEdit *e : {ui->NedQUEXExecutante, ui->EdtCNSCPFPaciente, ui->EdtDtInicioAtendimento})
        e->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{ui->MskCMPT, ui->NedQUEXExecutante, ui->EdtCNSCPFPaciente,
                                                       ui->EdtDtInicioAtendimento, ui->BtnPaciente})
        w->setEnabled(true);
    ui->MskCMPT->setText(FormatarCompetencia(m_session.CompetenciaMovimento));
    ui->RdbTodos->setChecked(true);
    m_ctx.NovoAtendimento = false;
}

void TFrmListaAcoes::LimparChaveAtual()
{
    // Only DT_MOVIMENTO survives the reset; every other field of the current record takes its
    // default value.
    RegistroAtendimento vazio;
    vazio.DT_MOVIMENTO = m_ctx.TREGISTRO_AD.DT_MOVIMENTO;
    m_ctx.TREGISTRO_AD = vazio;
}

void TFrmListaAcoes::ListarAtendimentos(const QString &competencia)
{
    // Filters are cleared first so the fields match the list that follows: the processing month
    // and all error states.
    LimparFiltros();
    FiltroLista f;
    f.instrumento = m_session.InstrumentoAtual;
    f.competencia = competencia;
    listar(f, {}, true);
}

FiltroLista TFrmListaAcoes::filtroDosCampos(bool competenciaDoMovimentoSeVazio) const
{
    FiltroLista f;
    f.instrumento = m_session.InstrumentoAtual;
    f.competencia = competenciaDoCampo(ui->MskCMPT);
    f.estabelecimento = ui->NedQUEXExecutante->text().trimmed();
    f.identificador = ui->EdtCNSCPFPaciente->text().trimmed();
    f.inicio = digitosDe(ui->EdtDtInicioAtendimento->text()).isEmpty()
                   ? QString()
                   : DataParaAnoMesDia(ui->EdtDtInicioAtendimento->text().trimmed());
    // With every key field blank, the processing month is used, so emptying the month does not
    // list all months. Header sorting passes false, so a blank key there lists every month.
    if (competenciaDoMovimentoSeVazio && f.competencia.isEmpty() && f.estabelecimento.isEmpty()
        && f.identificador.isEmpty() && f.inicio.isEmpty())
        f.competencia = m_session.CompetenciaMovimento;
    f.erros = ui->RdbComErros->isChecked()   ? FiltroErro::ComErros
              : ui->RdbSemErros->isChecked() ? FiltroErro::SemErros
                                             : FiltroErro::Todos;
    return f;
}

void TFrmListaAcoes::FiltrarAtendimentos(bool competenciaDoMovimentoSeVazio)
{
    listar(filtroDosCampos(competenciaDoMovimentoSeVazio), {}, true);
}

bool TFrmListaAcoes::listar(const FiltroLista &filtro, const OrdemLista &ordem, bool contar)
{
    db::Connection &c = m_dm.connection();
    try {
        // Counting is skipped when only the order changes, so the total label keeps its value.
        // m_filtro and m_ordem change only after the count and the first batch succeed, so a
        // failed query leaves the previous list, filter and order in place.
        const qint64 total = contar ? ContarAtendimentos(c, filtro) : -1;
        auto cursor = std::make_unique<CursorLista>(c, filtro, ordem);
        QList<LinhaLista> primeiras = cursor->ler(ModeloLista::kLote);
        m_filtro = filtro;
        m_ordem = ordem;
        m_modelo->substituir(std::move(cursor), std::move(primeiras));
        if (contar)
            ui->LblQuantidade->setText(QString::number(total));
        return true;
    } catch (const db::DbError &e) {
        ui->BtnExcluir->setEnabled(false);
        falha(QStringLiteral("Erro ao listar os atendimentos \r"), e.text());
        return false;
    }
}

void TFrmListaAcoes::ordenarPor(int coluna)
{
    // Clicks outside the list's known columns, such as the hidden ones, change nothing and do not
    // flip the order.
    if (coluna < 0 || coluna >= QuantidadeColunasLista)
        return;
    s_ordemAscendente = !s_ordemAscendente;
    // Re-reads the key fields without the month fallback and passes the flipped flag as the second
    // value of the order.
    listar(filtroDosCampos(false), {coluna, !s_ordemAscendente}, false);
}

int TFrmListaAcoes::linhaSelecionada() const
{
    const QModelIndex i = ui->DBGrid1->currentIndex();
    // A current index past the model's rows counts as no selection, so callers get -1 and must
    // check it before calling linha().
    return i.isValid() && i.row() < m_modelo->rowCount() ? i.row() : -1;
}

void TFrmListaAcoes::linhaAtualMudou()
{
    ui->LblMensagens->hide();
    const int r = linhaSelecionada();
    if (r < 0) {
        m_acoes->removeRows(0, m_acoes->rowCount());
        return;
    }
    const LinhaLista &l = m_modelo->linha(r);
    // An error row offers F5. An open row, with no DT_FIM, gets the F3 text, but the label stays
    // hidden unless the row is from a month before the processing month and has no continuity yet.
    // The key handler acts only while this label is visible.
    if (l.FL_ERRO == QLatin1String("S")) {
        ui->LblMensagens->setText(QStringLiteral("Pressione F5 - Visualizar os erros"));
        ui->LblMensagens->show();
    } else if (l.DT_FIM.isEmpty()) {
        ui->LblMensagens->setText(QStringLiteral("Pressione F3 - Preencher Campos Chave para Continuidade"));
        bool continuada = false;
        if (l.DT_COMPETENCIA < m_session.CompetenciaMovimento) {
            try {
                continuada = ExisteContinuidade(m_dm.connection(), l.DT_COMPETENCIA, l.CO_QUEX_EXECUTANTE, l.DT_INICIO,
                                                l.CO_CPF_PACIENTE, l.CO_CNS_PACIENTE, m_session.InstrumentoAtual,
                                                m_session.CompetenciaMovimento);
            } catch (const db::DbError &e) {
                // On a database error continuada stays false, so the F3 hint is shown.
                falha(QStringLiteral("Erro ao verificar continuidade \r"), e.text());
            }
            ui->LblMensagens->setVisible(!continuada);
        }
    }
    ListarAcoes();
}

void TFrmListaAcoes::ListarAcoes()
{
    m_acoes->removeRows(0, m_acoes->rowCount());
    const int r = linhaSelecionada();
    if (r < 0)
        return;
    const LinhaLista &l = m_modelo->linha(r);
    QList<LinhaAcao> acoes;
    try {
        acoes = CarregarAcoes(m_dm.connection(), l.chave());
    } catch (const db::DbError &) {
        return;  // the actions are a help to the eye: a failure leaves the grid empty
    }
    for (const LinhaAcao &a : acoes) {
        const AcaoGravada &g = a.acao;
        const bool comCodigo = !g.CO_ACAO.trimmed().isEmpty();
        QString descricao, data;
        if (comCodigo) {
            try {
                // The description is capped at 150 characters; a lookup failure leaves both
                // description and date blank for that row only.
                descricao = ObterDescricaoProcedimento(m_dm.connection(), g.CO_ACAO).left(150);
                if (!g.DT_REALIZACAO.trimmed().isEmpty())
                    data = DataParaDiaMesAno(g.DT_REALIZACAO.trimmed());
            } catch (const db::DbError &) {
                // This row's description and date stay empty.
            }
        }
        QList<QStandardItem *> itens;
        // Rows from months before a fixed competência cut-off show CO_EQUIPE in the team column,
        // later ones CO_INE, capped at 12 characters.
        itens << new QStandardItem(g.CO_ACAO.trimmed()) << new QStandardItem(descricao)
              << new QStandardItem(g.NO_QUANTIDADE.trimmed()) << new QStandardItem(data)
              << new QStandardItem(
                     (l.DT_COMPETENCIA < QLatin1String("201508") ? g.CO_EQUIPE : g.CO_INE).trimmed().left(12))
              << new QStandardItem(g.CO_CNS_MEDICO.trimmed()) << new QStandardItem(g.CO_CBO.trimmed());
        for (QStandardItem *i : itens)
            i->setEditable(false);
        m_acoes->appendRow(itens);
    }
}

// --- Keys and focus ------------------------------------------------------------------

bool TFrmListaAcoes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // Enter on the grid opens the selected record instead of moving the selection.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            abrirRegistroSelecionado();
            return true;
        }
        const bool dica = ui->LblMensagens->isVisible();
        // F5 works only while the hint is visible and the selected row carries the error flag.
        if (tecla == Qt::Key_F5 && dica && linhaSelecionada() >= 0
            && m_modelo->linha(linhaSelecionada()).FL_ERRO == QLatin1String("S")) {
            mostrarErros();
            return true;
        }
        // Every other key reaching the grid clears AtendimentoComErro and any pending continuity
        // request; F3 then sets a new request in pedirContinuidade.
        m_ctx.AtendimentoComErro = false;
        m_pedidoContinuidade = false;
        if (tecla == Qt::Key_F3 && dica && linhaSelecionada() >= 0) {
            pedirContinuidade();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmListaAcoes::keyPressEvent(QKeyEvent *event)
{
    const int tecla = event->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        // Enter walks the key fields in order, from establishment to identifier to admission date,
        // and elsewhere acts like Tab.
        QWidget *foco = focusWidget();
        if (foco == ui->NedQUEXExecutante)
            ui->EdtCNSCPFPaciente->setFocus(Qt::TabFocusReason);
        else if (foco == ui->EdtCNSCPFPaciente)
            ui->EdtDtInicioAtendimento->setFocus(Qt::TabFocusReason);
        else
            focusNextChild();
        return;
    }
    if (tecla == Qt::Key_F1 && focusWidget() == ui->EdtCNSCPFPaciente) {
        localizarPaciente();
        return;
    }
    // Escape is swallowed so it never closes the list; only "Sair" does.
    if (tecla == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void TFrmListaAcoes::aoMudarFoco(QWidget *antigo, QWidget *novo)
{
    // The rules move the focus themselves, and mostrarChave fills the fields; m_emRegra stops
    // those focus changes from running the rules again.
    if (m_emRegra || !antigo || !novo || antigo->window() != this || novo->window() != this || !isVisible())
        return;
    // Read before any rule runs, because a rule may move the focus.
    const bool naChave = ui->PnlChave->isAncestorOf(antigo);
    m_emRegra = true;
    bool devolveu = false;
    try {
        // Leaving the month filters the list again with the month fallback, unless the operator is
        // going to "Sair". devolveu records that a rule sent the focus back to its field.
        if (antigo == ui->MskCMPT && novo != ui->Sair_2)
            FiltrarAtendimentos(true);
        else if (antigo == ui->NedQUEXExecutante)
            devolveu = !regraEstabelecimento();
        else if (antigo == ui->EdtCNSCPFPaciente)
            regraIdentificador();
        else if (antigo == ui->EdtDtInicioAtendimento && novo != ui->Sair_2)
            devolveu = !regraInicio();
    } catch (const db::DbError &e) {
        falha(QString(), e.text());
    }
    // Leaving the key panel goes to "Incluir", unless for the list or "Sair".
    if (!devolveu && naChave && !ui->PnlChave->isAncestorOf(novo) && novo != ui->DBGrid1 && novo != ui->Sair_2
        && novo != ui->BtnIncluir && !ui->PnlFlErros->isAncestorOf(novo))
        ui->BtnIncluir->setFocus();
    m_emRegra = false;
}

bool TFrmListaAcoes::regraEstabelecimento()
{
    QLineEdit *f = ui->NedQUEXExecutante;
    // Each check starts from the default colours; only a failed check paints the field red.
    f->setPalette(QPalette());
    if (f->text().trimmed().isEmpty())
        return true;
    // The code is padded with zeros to 7 characters, so "12345" becomes "0012345" before
    // validation.
    f->setText(CompletarAEsquerda(f->text().trimmed(), 7, QStringLiteral("0")));
    if (m_engine->Autorizacao.ValidarEstabelecimento(f->text()) == 0)
        return true;
    base::MsgAviso(m_dm.notifier(), QStringLiteral("QUEX inválido"));
    QPalette p = f->palette();
    p.setColor(QPalette::Base, Qt::red);
    f->setPalette(p);
    f->setFocus();
    return false;
}

void TFrmListaAcoes::regraIdentificador()
{
    QLineEdit *f = ui->EdtCNSCPFPaciente;
    f->setPalette(QPalette());
    const QString id = f->text().trimmed();
    if (id.isEmpty())
        return;
    db::Connection &c = m_dm.connection();
    // Fewer than 12 characters counts as a CPF, padded to 11; 12 or more counts as a CNS, padded
    // to 15. "123" becomes 8 zeros then 123.
    const bool cpf = id.size() < 12;
    f->setText(CompletarAEsquerda(id, cpf ? 11 : 15, QStringLiteral("0")));
    const int codigo = cpf ? m_engine->Paciente.ValidarCpf(f->text()) : m_engine->Paciente.ValidarCns(f->text());
    if (codigo != 0) {
        // An invalid identifier only warns; the focus is not sent back and the registry flags keep
        // their values.
        aviso(m_dm.notifier(),
              cpf ? QStringLiteral("CPF DO PACIENTE INVÁLIDO!") : QStringLiteral("CNS DO PACIENTE INVÁLIDO!"));
        return;
    }
    // Only the flag for the identifier type typed is updated; the other keeps its previous value.
    const bool existe = cpf ? PacienteExistePorCpf(c, f->text()) : PacienteExistePorCns(c, f->text());
    (cpf ? m_ctx.PacienteCadastradoCpf : m_ctx.PacienteCadastradoCns) = existe;
    if (!existe)
        return;
    // CarregarPacienteDoCadastro: the registry's patient into the current record.
    if (const std::optional<RegistroAtendimento> p = LerPacienteDoCadastro(c, f->text())) {
        RegistroAtendimento &r = m_ctx.TREGISTRO_AD;
        r.NM_PACIENTE = p->NM_PACIENTE;
        r.NM_MAE = p->NM_MAE;
        r.DS_LOGRADOURO = p->DS_LOGRADOURO;
        r.NO_LOGRADOURO = p->NO_LOGRADOURO;
        r.DS_COMPLEMENTO = p->DS_COMPLEMENTO;
        r.NM_RESPONSAVEL = p->NM_RESPONSAVEL;
        r.CO_ETNIA = p->CO_ETNIA;
        r.CO_NACIONALIDADE = p->CO_NACIONALIDADE;
        r.DT_NASC = p->DT_NASC;
        r.SG_SEXO = p->SG_SEXO;
        r.CO_RACA_COR = p->CO_RACA_COR;
        r.CO_MUNICIPIO = p->CO_MUNICIPIO;
        r.CO_CEP = p->CO_CEP;
        r.NO_TEL_CEL = p->NO_TEL_CEL;
        r.NO_TEL_RES = p->NO_TEL_RES;
        r.FL_SITUACAO_RUA = p->FL_SITUACAO_RUA;
        r.DS_BAIRRO = p->DS_BAIRRO;
        r.DS_EMAIL = p->DS_EMAIL;
        r.CO_CDN_IT_LOGRADOURO = p->CO_CDN_IT_LOGRADOURO;
    }
}

bool TFrmListaAcoes::regraInicio()
{
    QLineEdit *f = ui->EdtDtInicioAtendimento;
    if (digitosDe(f->text()).isEmpty())
        return true;
    base::Notifier &n = m_dm.notifier();
    // An impossible date only warns; ValidarDataAdmissao still runs and decides whether the focus
    // goes back.
    if (!DataValida(f->text().trimmed()))
        base::MsgAviso(n, QStringLiteral("Data inválida"));
    bool avisar = false;
    // ValidarDataAdmissao returns a code and sets avisar on its own. The month warning can appear
    // even when the code passes.
    const int codigo = m_engine->Autorizacao.ValidarDataAdmissao(f->text().trimmed(), competenciaDoCampo(ui->MskCMPT),
                                                                 m_session.CompetenciaMovimento, &avisar);
    if (avisar)
        base::MsgAviso(n, QStringLiteral("Mês da Admissão deve ser inferior ou igual ao mês de atendimento"));
    if (codigo == 0)
        return true;
    base::MsgAviso(n, QStringLiteral("Data de Admissão maior que data de processamento"));
    f->setFocus();
    return false;
}

void TFrmListaAcoes::localizarPaciente()
{
    // m_localizarAberto is shared with mostrarErros, so only one search or error window opens at a
    // time, even when F1 repeats.
    if (m_localizarAberto)
        return;
    m_localizarAberto = true;
    try {
        TFrmLocalizar janela(m_dm.connection(), m_dm.notifier(), this);
        reference::ContextoConsulta ctx;
        ctx.instrumento = m_session.InstrumentoAtual;
        ctx.competenciaMovimento = m_session.CompetenciaMovimento;
        janela.IniciarConsulta(8, ctx);
        janela.exec();
        // A blank selection, as when the window is closed without choosing, leaves the typed
        // identifier as it was.
        if (!janela.CodigoSelecionado().trimmed().isEmpty()) {
            ui->EdtCNSCPFPaciente->setText(janela.CodigoSelecionado().trimmed());
            ui->EdtCNSCPFPaciente->setPalette(QPalette());
            ui->EdtCNSCPFPaciente->setFocus();
        }
    } catch (const db::DbError &e) {
        falha(QString(), e.text());
    }
    m_localizarAberto = false;
}

void TFrmListaAcoes::filtroDeErros(bool comErros)
{
    // The row count is read before the refilter, so it reflects the list shown when the button was
    // clicked.
    ui->BtnExcluir->setEnabled(comErros && m_modelo->rowCount() > 0);
    FiltrarAtendimentos();
}

void TFrmListaAcoes::cancelar()
{
    LimparFiltros();
    ListarAtendimentos(m_session.CompetenciaMovimento);
    ui->BtnExcluir->setEnabled(false);
}

// --- Opening a record ------------------------------------------------------------------

void TFrmListaAcoes::abrirRegistroSelecionado()
{
    const int r = linhaSelecionada();
    if (r < 0)
        return;
    const LinhaLista l = m_modelo->linha(r);
    std::optional<AtendimentoLido> lido;
    try {
        lido = LerAtendimento(m_dm.connection(), l.chave());
    } catch (const db::DbError &e) {
        falha(QStringLiteral("Erro ao abrir o atendimento \r"), e.text());
        return;
    }
    // The row may have been removed since the list was read, and then nothing opens.
    if (!lido) {
        aviso(m_dm.notifier(), QStringLiteral("ATENDIMENTO NÃO ENCONTRADO!"));
        return;
    }
    CarregarRegistroAtual(*lido);
    // An existing record opens as neither new nor continuity, with the error flag from the list
    // row and no registry flags.
    m_ctx.AtendimentoComErro = l.FL_ERRO == QLatin1String("S");
    m_ctx.NovoAtendimento = false;
    m_ctx.AtendimentoContinuidade = false;
    m_ctx.PacienteCadastradoCns = m_ctx.PacienteCadastradoCpf = false;
    abrirEntrada();
    // Relisting with the same filter and order shows what the visit saved or deleted; the key is
    // cleared afterwards.
    listar(m_filtro, m_ordem, true);
    LimparChaveAtual();
}

void TFrmListaAcoes::CarregarRegistroAtual(const AtendimentoLido &lido) { m_ctx.TREGISTRO_AD = lido.registro; }

void TFrmListaAcoes::abrirEntrada()
{
    m_ctx.InstrumentoAtual = m_session.InstrumentoAtual;
    m_ctx.CompetenciaMovimento = m_session.CompetenciaMovimento;
    m_ctx.ServicoPsiAtivo = m_session.ServicoPsiAtivo;
    m_ctx.Gravado = m_ctx.Excluido = false;
    m_entradaAberta = true;
    m_reabrir = isModal();  // hiding ends the list's modal run: it starts again after the visit
    hide();
    try {
        // The entry window takes the list's parent, because the list itself is hidden during the
        // visit.
        TFrm_QOX_AD entrada(m_dm.connection(), m_dm.notifier(), m_ctx, parentWidget());
        entrada.exec();
    } catch (const db::DbError &e) {
        falha(QStringLiteral("Erro ao abrir o atendimento \r"), e.text());
    }
    // The continuity flag lasts for one visit only.
    m_ctx.AtendimentoContinuidade = false;
    show();
    m_entradaAberta = false;
}

void TFrmListaAcoes::mostrarErros()
{
    const int r = linhaSelecionada();
    if (r < 0 || m_localizarAberto)
        return;
    m_localizarAberto = true;
    try {
        TFrmLocalizar janela(m_dm.connection(), m_dm.notifier(), this);
        reference::ContextoConsulta ctx;
        ctx.instrumento = m_session.InstrumentoAtual;
        ctx.competenciaMovimento = m_session.CompetenciaMovimento;
        // The error window is given the selected row's key.
        ctx.chaveErros = m_modelo->linha(r).chave();
        janela.IniciarConsulta(21, ctx);
        janela.exec();
    } catch (const db::DbError &e) {
        falha(QString(), e.text());
    }
    m_localizarAberto = false;
}

void TFrmListaAcoes::pedirContinuidade()
{
    // The key handler calls this only with a selected row and the hint visible.
    const LinhaLista l = m_modelo->linha(linhaSelecionada());
    m_pedidoContinuidade = true;
    // A row with errors sets the request and the error flag but opens nothing until it is
    // corrected.
    if (l.FL_ERRO == QLatin1String("S")) {
        m_ctx.AtendimentoComErro = true;
        base::MsgAviso(m_dm.notifier(),
                       QStringLiteral("Este atendimento deve ser corrigido antes de gerar continuidade"));
        return;
    }
    // Only rows from months before the processing month can be continued.
    if (!(l.DT_COMPETENCIA < m_session.CompetenciaMovimento))
        return;
    // The patient shown is the CPF unless it is the zeroed one, otherwise the CNS.
    mostrarChave(FormatarCompetencia(l.DT_COMPETENCIA), l.CO_QUEX_EXECUTANTE,
                 l.CO_CPF_PACIENTE != kCpfZerado ? l.CO_CPF_PACIENTE : l.CO_CNS_PACIENTE,
                 DataParaDiaMesAno(l.DT_INICIO));
    if (m_session.InstrumentoAtual == QLatin1String("PSI"))
        IncluirAtendimentoPsi();
    else
        IncluirAtendimentoAd();
}

void TFrmListaAcoes::mostrarChave(const QString &competencia, const QString &estabelecimento,
                                  const QString &identificador, const QString &inicio)
{
    // The previous value is restored rather than cleared, so a call made while a rule runs keeps
    // that rule's guard.
    const bool antes = m_emRegra;
    m_emRegra = true;  // filling the key is no leaving of its fields
    ui->MskCMPT->setText(competencia);
    ui->NedQUEXExecutante->setText(estabelecimento);
    ui->EdtCNSCPFPaciente->setText(identificador);
    ui->EdtDtInicioAtendimento->setText(inicio);
    m_emRegra = antes;
}

QString TFrmListaAcoes::identificadorDoCampo() const { return ui->EdtCNSCPFPaciente->text().trimmed(); }

// --- New records -------------------------------------------------------------------------

void TFrmListaAcoes::IncluirClicado()
{
    base::Notifier &n = m_dm.notifier();
    struct Checagem {
        bool falhou;
        QLineEdit *campo;
        const char *texto;
    };
    // Checked in order; the first blank field gets its warning and the focus, and nothing else is
    // checked.
    const Checagem checagens[] = {
        {digitosDe(ui->MskCMPT->text()).isEmpty(), ui->MskCMPT, "MÊS DE ATENDIMENTO NÃO PREENCHIDO!"},
        {ui->NedQUEXExecutante->text().trimmed().isEmpty(), ui->NedQUEXExecutante, "QUEX NÃO PREENCHIDO!"},
        {identificadorDoCampo().isEmpty(), ui->EdtCNSCPFPaciente, "CNS/CPF NÃO PREENCHIDO!"},
        {digitosDe(ui->EdtDtInicioAtendimento->text()).isEmpty(), ui->EdtDtInicioAtendimento,
         "DATA DE ADMISSÃO NÃO PREENCHIDA!"},
    };
    for (const Checagem &k : checagens)
        if (k.falhou) {
            aviso(n, QString::fromUtf8(k.texto));
            k.campo->setFocus();
            return;
        }
    // A month or a start that cannot be real starts nothing.
    const QString mes = digitosDe(ui->MskCMPT->text());
    // The month needs 6 digits with a month from 1 to 12; the year is not checked.
    const bool mesValido = mes.size() == 6 && mes.left(2).toInt() >= 1 && mes.left(2).toInt() <= 12;
    for (QLineEdit *campo : {ui->MskCMPT, ui->EdtDtInicioAtendimento})
        if (campo == ui->MskCMPT ? !mesValido : !DataValida(campo->text().trimmed())) {
            aviso(n, QStringLiteral("Data inválida"));
            campo->setFocus();
            return;
        }
    // Both sides are YYYYMM strings of equal length, so comparing them as strings compares the
    // months; an admission in a later month than the field's month is refused.
    if (DataParaAnoMesDia(ui->EdtDtInicioAtendimento->text().trimmed()).left(6) > competenciaDoCampo(ui->MskCMPT)) {
        aviso(n, QStringLiteral("MÊS DA ADMISSÃO DEVE SER INFERIOR OU IGUAL AO MÊS DE ATENDIMENTO"));
        return;
    }
    if (m_session.InstrumentoAtual == QLatin1String("PSI"))
        IncluirAtendimentoPsi();
    else
        IncluirAtendimentoAd();
}

namespace {

// The key a new record takes from the list's key panel.
void definirChave(RegistroAtendimento &r, const QString &numero, const QString &competencia,
                  const QString &estabelecimento, const QString &identificador, const QString &inicio,
                  const QString &instrumento)
{
    // The same split as regraIdentificador: a short identifier is a CPF and the CNS is zeroed, a
    // long one the reverse.
    const bool cpf = identificador.size() < 12;
    r.NU_ATENDIMENTO = numero;
    r.DT_COMPETENCIA = competencia;
    r.CO_QUEX_EXECUTANTE = CompletarComZeros(7, estabelecimento);
    r.CO_CPF_PACIENTE = cpf ? CpfCanonico(identificador) : kCpfZerado;
    r.CO_CNS_PACIENTE = cpf ? kCnsZerado : CnsCanonico(identificador);
    r.DT_INICIO = inicio;
    r.TP_INSTRUMENTO = instrumento;
}

QString textoEmAberto(const AtendimentoEmAberto &a)
{
    return QStringLiteral("CNS : ") + a.paciente + QStringLiteral("\rCOMPETÊNCIA : ") + a.competencia
           + QStringLiteral("\rQUEX : ") + a.estabelecimento + QStringLiteral("\rDT_INICIO : ") + a.inicio + u'\r';
}

}  // namespace

void TFrmListaAcoes::prepararPacienteNovo(const QString &identificador)
{
    // A new record starts empty, or with the registry's patient of the
    // identifier typed (found again now: the flags follow the identifier).
    db::Connection &c = m_dm.connection();
    const bool cpf = identificador.size() < 12;
    const std::optional<RegistroAtendimento> paciente = LerPacienteDoCadastro(c, identificador);
    // The registry flags are set afresh from this lookup, for the identifier type typed only.
    m_ctx.PacienteCadastradoCpf = cpf && paciente.has_value();
    m_ctx.PacienteCadastradoCns = !cpf && paciente.has_value();
    RegistroAtendimento r = paciente.value_or(RegistroAtendimento{});
    // Identifiers are cleared here; definirChave writes the key's identifiers once the operator
    // confirms.
    r.CO_CNS_PACIENTE.clear();
    r.CO_CPF_PACIENTE.clear();
    m_ctx.TREGISTRO_AD = r;
}

void TFrmListaAcoes::IncluirAtendimentoAd()
{
    db::Connection &c = m_dm.connection();
    base::Notifier &n = m_dm.notifier();
    const QString C = competenciaDoCampo(ui->MskCMPT);
    const QString E = CompletarComZeros(7, ui->NedQUEXExecutante->text().trimmed());
    const QString I = identificadorDoCampo();
    const QString S8 = DataParaAnoMesDia(ui->EdtDtInicioAtendimento->text().trimmed());
    const bool cpf = I.size() < 12;
    m_ctx.NovoAtendimento = false;
    m_ctx.AtendimentoContinuidade = false;
    try {
        ParametrosEmAberto p;
        p.competencia = C;
        p.cns = cpf ? kCnsZerado : CnsCanonico(I);
        p.cpf = cpf ? CpfCanonico(I) : kCpfZerado;
        p.inicio = S8;
        p.instrumento = m_session.InstrumentoAtual;
        p.competenciaMovimento = m_session.CompetenciaMovimento;
        // The first query looks for an open record of this patient in earlier months.
        p.mesesAnteriores = true;
        QString legenda = QStringLiteral("Incluir"),
                pergunta = QStringLiteral("Registro não encontrado\rDeseja incluir ?");
        QString inicioDoEpisodio = S8;
        const AtendimentoEmAberto anterior = VerificarAtendimentoEmAberto(c, p);
        if (anterior.resultado) {
            // An open record with a different establishment or start must be closed first. A
            // matching one turns this inclusion into a continuity.
            if (anterior.estabelecimento != E || anterior.inicio != DataParaDiaMesAno(S8)) {
                base::MsgAviso(n, QStringLiteral("Existe atendimento em aberto  : \r") + textoEmAberto(anterior)
                                      + QStringLiteral(" Esse atendimento deve ser encerrado pra iniciar outro !!!"));
                return;
            }
            m_ctx.AtendimentoContinuidade = true;
            legenda = QStringLiteral("Atendimento de Continuidade");
            pergunta = QStringLiteral("Existe atendimento em aberto em competência anterior : \r")
                       + textoEmAberto(anterior) + QStringLiteral("Confirma a criação de uma continuidade ?");
            // In a continuity the key is locked and shows the open record's establishment, patient
            // and start; cancelar unlocks it later.
            for (QWidget *w :
                 std::initializer_list<QWidget *>{ui->MskCMPT, ui->NedQUEXExecutante, ui->EdtCNSCPFPaciente,
                                                  ui->EdtDtInicioAtendimento, ui->BtnPaciente})
                w->setEnabled(false);
            mostrarChave(ui->MskCMPT->text(), anterior.estabelecimento, anterior.paciente, anterior.inicio);
            // The continuity keeps the original episode start, read back from the open record's
            // display date.
            inicioDoEpisodio = DataParaAnoMesDia(anterior.inicio);
        } else {
            // With nothing open earlier, a second query with mesesAnteriores false finds other
            // open records, and any match blocks the new one.
            p.mesesAnteriores = false;
            const AtendimentoEmAberto outro = VerificarAtendimentoEmAberto(c, p);
            if (outro.resultado) {
                aviso(n, QStringLiteral("Existe atendimento em aberto para: \r") + textoEmAberto(outro)
                             + QStringLiteral(" Esse atendimento deve ser encerrado pra iniciar outro !!!"));
                return;
            }
        }
        // The key query: the grid shows what it finds.
        if (const std::optional<AtendimentoLido> existente =
                BuscarAtendimento(c, C, C, E, I, inicioDoEpisodio, m_session.InstrumentoAtual)) {
            // A record with this exact key in month C is loaded and shown alone in the list, and
            // no new record opens.
            CarregarRegistroAtual(*existente);
            ui->BtnExcluir->setEnabled(false);
            FiltroLista f;
            f.instrumento = m_session.InstrumentoAtual;
            f.competencia = C;
            f.estabelecimento = E;
            f.identificador = I;
            f.inicio = inicioDoEpisodio;
            listar(f, {}, true);
            aviso(n, QStringLiteral("JÁ EXISTE ATENDIMENTO PARA OS PARAMETROS INFORMADOS!"));
            m_ctx.AtendimentoContinuidade = false;
            return;
        }
        if (m_ctx.AtendimentoContinuidade) {
            // The latest record of the open episode in the three months before C.
            const std::optional<AtendimentoLido> fonte =
                BuscarAtendimento(c, SomarMesesCompetencia(C, -3), SomarMesesCompetencia(C, -1), E, I, inicioDoEpisodio,
                                  m_session.InstrumentoAtual);
            if (!fonte) {
                aviso(n, QStringLiteral("O ATENDIMENTO EM ABERTO DOS TRÊS MESES ANTERIORES NÃO FOI ENCONTRADO!"));
                m_ctx.AtendimentoContinuidade = false;
                return;
            }
            // The continuity starts from the earlier record's data; only the key set below
            // changes.
            CarregarRegistroAtual(*fonte);
        } else {
            prepararPacienteNovo(I);
            m_ctx.NovoAtendimento = true;
        }
        // The sequence number is drawn only after Yes. It goes by establishment and the first four
        // characters of the processing month.
        if (base::MsgPergunta(n, legenda, pergunta) == base::Answer::Yes) {
            const int numero = ObterProximoSequencial(m_dm.params(), E, m_session.CompetenciaMovimento.left(4));
            definirChave(m_ctx.TREGISTRO_AD, QString::number(numero), C, E, I, inicioDoEpisodio,
                         m_session.InstrumentoAtual);
            abrirEntrada();
            // After the visit, cancelar unlocks the key, clears the filters and lists the
            // processing month again.
            cancelar();
        }
    } catch (const db::DbError &e) {
        falha(QString(), e.text());
    }
    // Cleared after the normal end and after a database error; the early returns above clear it
    // themselves or leave it set.
    m_ctx.AtendimentoContinuidade = false;
}

void TFrmListaAcoes::IncluirAtendimentoPsi()
{
    db::Connection &c = m_dm.connection();
    base::Notifier &n = m_dm.notifier();
    m_ctx.AtendimentoContinuidade = false;
    m_ctx.NovoAtendimento = true;
    const QString C = competenciaDoCampo(ui->MskCMPT);
    const QString E = CompletarComZeros(7, ui->NedQUEXExecutante->text().trimmed());
    const QString S8 = DataParaAnoMesDia(ui->EdtDtInicioAtendimento->text().trimmed());
    try {
        // A continuity requested with F3 asks for confirmation. Saying No drops the request and
        // opens nothing.
        if (m_pedidoContinuidade) {
            m_ctx.AtendimentoContinuidade = true;
            m_ctx.NovoAtendimento = false;
            // Pads the identifier field before it is read below.
            regraIdentificador();
            if (n.show({QString(), QStringLiteral("ATENDIMENTO DE CONTINUIDADE!\r\nCONFIRMA CONTINUIDADE?"),
                        base::Icon::Question, base::Buttons::YesNo, false})
                != base::Answer::Yes) {
                m_pedidoContinuidade = false;
                return;
            }
        }
        const QString I = identificadorDoCampo();
        prepararPacienteNovo(I);
        // A record with this key in month C, when found, replaces the prepared patient as the
        // starting data.
        if (const std::optional<AtendimentoLido> atual =
                BuscarAtendimento(c, C, C, E, I, S8, m_session.InstrumentoAtual))
            CarregarRegistroAtual(*atual);
        // A continuity goes to the month after C, the month of the continued row; a new record
        // stays in C.
        const QString competencia = m_ctx.AtendimentoContinuidade ? SomarMesesCompetencia(C, 1) : C;
        // A record already in the target month is shown in the list and nothing opens.
        if (BuscarAtendimento(c, competencia, competencia, E, I, S8, m_session.InstrumentoAtual)) {
            FiltroLista f;
            f.instrumento = m_session.InstrumentoAtual;
            f.competencia = competencia;
            f.estabelecimento = E;
            f.identificador = I;
            f.inicio = S8;
            ui->BtnExcluir->setEnabled(false);
            listar(f, {}, true);
            m_pedidoContinuidade = false;
            aviso(n, QStringLiteral("JÁ EXISTE ATENDIMENTO!"));
            ui->NedQUEXExecutante->setFocus();
            return;
        }
        // The number is drawn only now that the record will open.
        const int numero = ObterProximoSequencial(m_dm.params(), E, m_session.CompetenciaMovimento.left(4));
        definirChave(m_ctx.TREGISTRO_AD, QString::number(numero), competencia, E, I, S8, m_session.InstrumentoAtual);
        abrirEntrada();
        cancelar();
        m_pedidoContinuidade = false;
    } catch (const db::DbError &e) {
        falha(QString(), e.text());
    }
}

// --- Deleting the listed records with errors -----------------------------------------------

void TFrmListaAcoes::ExcluirClicado()
{
    base::Notifier &n = m_dm.notifier();
    const base::Message pergunta{QStringLiteral("AVISO"),
                                 QStringLiteral("DESEJA EXCLUIR TODOS OS ATENDIMENTOS COM ERRO?"),
                                 base::Icon::Question,
                                 base::Buttons::YesNo,
                                 false,
                                 true};
    if (n.show(pergunta) != base::Answer::Yes)
        return;
    try {
        // Deletes by m_filtro, the filter of the last successful listing, not by what the fields
        // hold now.
        ExcluirAtendimentosDoFiltro(m_dm.connection(), m_filtro);
    } catch (const db::DbError &e) {
        // A failed deletion shows its text and keeps the list and the button as they were.
        base::MostrarMensagem(n, QStringLiteral("Erro ao excluir  \r") + e.text(), QString(), 5);
        return;
    }
    base::MsgAviso(n, QStringLiteral("Registro excluído com sucesso!"));
    ui->BtnExcluir->setEnabled(false);
    // The list is read again from the current fields, with the month fallback.
    FiltrarAtendimentos();
}
