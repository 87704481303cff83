/*
 * A patient registration window with two pages that only its own buttons switch: a search page
 * whose grid lists patients from ModeloPacientes, filtered by a chosen column and by text once
 * typing pauses, and an entry page for one patient. A double click or Enter on a row fills the
 * entry page, Novo clears it, and Gravar builds a registry::Paciente from the fields, checks the
 * required ones and stores it against m_anterior, the row that was opened. Per-field rules kept in
 * m_regras run from the application's focus-change signal as the operator leaves a field. They do
 * not run when the new focus is a button the rule's skip flags name, or when the window moves the
 * focus itself. m_editado marks typed work so that closing or leaving the entry page asks first,
 * and protegido turns database errors into messages.
 */
#include "ui/registry/FrmCadastroPaciente.h"
#include "ui_FrmCadastroPaciente.h"

#include "ui/capture/CamposAtendimento.h"
#include "ui/reference/FrmLocalizar.h"
#include "ui/registry/FrmErros.h"
#include "ui/registry/ModeloPacientes.h"
#include "ui/widgets/CamposTexto.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

using namespace campos;
using namespace domain;

namespace {

// Whole years from a typed birth date ("DD/MM/YYYY") to today; -1 when it is
// no date or lies ahead.
int idadeHoje(const QString &nascimento)
{
    // Worked case: born in June on the 15th, and today is June 14th twenty years later, gives 20
    // from the years, less one because the birthday has not come yet: 19.
    const QDate n = LerData(nascimento);
    const QDate hoje = QDate::currentDate();
    if (!n.isValid() || n > hoje)
        return -1;
    int anos = hoje.year() - n.year();
    if (hoje.month() < n.month() || (hoje.month() == n.month() && hoje.day() < n.day()))
        --anos;
    return anos;
}

// A document of zeros is the way a patient without it is kept: nothing to check.
bool soZeros(const QString &t) { return !t.isEmpty() && t.count(u'0') == t.size(); }

// The ethnicity field opens only when the zero-padded nationality equals this and the zero-padded
// race equals the next constant.
const QString kNacionalidadeEtnia = QStringLiteral("010");
const QString kRacaEtnia = QStringLiteral("05");

}  // namespace

TFrmCadastroPaciente::TFrmCadastroPaciente(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : TFrmPadraoCadastro(parent), m_session(session), m_c(dm.connection()), m_aberto(m_c), m_n(dm.notifier()),
      ui(std::make_unique<Ui::TFrmCadastroPaciente>()), m_engine(m_c, m_n, session.CompetenciaMovimento),
      m_modelo(new ModeloPacientes(m_c, this)), m_pausa(new QTimer(this))
{
    ui->setupUi(areaCadastro());
    setWindowTitle(QStringLiteral("Cadastro de Paciente"));
    resize(780, 600);
    // One page shows at a time and only the window's buttons switch them.
    ui->PagCentral->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The entry page's tab starts hidden; from here on MostrarAba is the only switch, showing one
    // page and hiding the other.
    ui->PagCentral->setTabVisible(ui->PagCentral->indexOf(ui->TabDigitacao), false);
    ui->PagCentral->setCurrentWidget(ui->TabPesquisa);

    // Every edit upper case at its length; documents and phones digits only.
    for (const auto &[campo, n] : std::initializer_list<std::pair<QLineEdit *, int>>{{ui->EdtNomePaciente, 30},
                                                                                     {ui->EdtSexo, 1},
                                                                                     {ui->EdtNacionalidadePaciente, 3},
                                                                                     {ui->EdtRacaCor, 2},
                                                                                     {ui->EdtEtniaPaciente, 4},
                                                                                     {ui->EdtMaePaciente, 30},
                                                                                     {ui->EdtRespPaciente, 30},
                                                                                     {ui->edtLogradouro, 3},
                                                                                     {ui->EdtEnderecoPaciente, 30},
                                                                                     {ui->EdtNumeroPaciente, 5},
                                                                                     {ui->EdtComplPaciente, 10},
                                                                                     {ui->edtBairro, 30},
                                                                                     {ui->EdtEmail, 40},
                                                                                     {ui->EdtSituacaoRua, 1},
                                                                                     {ui->EdtPesquisa, 50}})
        PrepararCampoMaiusculo(campo, n);
    // CPF and CNS get 15 places, so a number longer than its 11 or 15 digits stays as typed for
    // its rule to refuse.
    for (const auto &[campo, n] : std::initializer_list<std::pair<QLineEdit *, int>>{
             {ui->EdtCPF, 15}, {ui->EdtCNS, 15}, {ui->EdtTelCelPaciente, 11}, {ui->EdtTelResPaciente, 11}})
        PrepararCampoDigitos(campo, n);
    // Ethnicity stays disabled until the nationality and race pair allows it (see ajustarEtnia).
    ui->EdtEtniaPaciente->setEnabled(false);

    // The list.
    ui->GridPaciente->setModel(m_modelo);
    QHeaderView *h = ui->GridPaciente->horizontalHeader();
    h->setHighlightSections(false);
    // The name column takes whatever width is left; the other columns have fixed widths.
    h->setSectionResizeMode(ModeloPacientes::ColNome, QHeaderView::Stretch);
    ui->GridPaciente->setColumnWidth(ModeloPacientes::ColCns, 140);
    ui->GridPaciente->setColumnWidth(ModeloPacientes::ColCpf, 110);
    ui->GridPaciente->setColumnWidth(ModeloPacientes::ColNascimento, 90);
    // Double clicks reach the view through its viewport, so the filter sits there; eventFilter
    // opens the row under the cursor.
    ui->GridPaciente->viewport()->installEventFilter(this);
    // Errors reading a later batch of the list come here as an error message, and the rows already
    // listed stay.
    connect(m_modelo, &ModeloPacientes::falhaLeitura, this, [this](const QString &t) { base::MsgErro(m_n, t); });

    // The search runs once the typing stops for a moment.
    m_pausa->setSingleShot(true);
    m_pausa->setInterval(kPausaDigitacao);
    connect(m_pausa, &QTimer::timeout, this, [this] { protegido([this] { RecarregarLista(); }); });
    // Each change restarts the single-shot timer, so the list is reread once, kPausaDigitacao
    // after the last keystroke.
    connect(ui->EdtPesquisa, &QLineEdit::textChanged, m_pausa, qOverload<>(&QTimer::start));
    connect(ui->CbSelecionar, &QComboBox::currentIndexChanged, this, [this] { CbSelecionarChange(); });

    // Whatever the operator types on the entry page is work a close would lose.
    for (QLineEdit *e : ui->TabDigitacao->findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, [this] { m_editado = true; });

    // RegistrarRegras fills m_regras, which aoMudarFoco uses; RegistrarMudancas clears description
    // labels when their fields are emptied.
    RegistrarRegras();
    RegistrarMudancas();

    // The lookups, by their buttons and by F1 in their fields.
    auto consulta = [this](QAbstractButton *botao, QLineEdit *campo, std::function<void()> abrir) {
        // Each lookup runs from its button and from F1 in its field: keyPressEvent finds the
        // focused field in m_consultas.
        connect(botao, &QAbstractButton::clicked, this, abrir);
        m_consultas.insert(campo, abrir);
    };
    consulta(ui->BtnNacionalidade, ui->EdtNacionalidadePaciente,
             [this] { localizar(6, ui->EdtNacionalidadePaciente, ui->PnlNacionalidadePaciente); });
    consulta(ui->BtnRacaCor, ui->EdtRacaCor, [this] { localizar(14, ui->EdtRacaCor, ui->PnlRacaCor); });
    consulta(ui->BtnEtnia, ui->EdtEtniaPaciente, [this] { localizarEtnia(); });
    consulta(ui->BtnLogradouro, ui->edtLogradouro, [this] { localizar(18, ui->edtLogradouro, ui->PnlLogradouro); });

    // The connection is kept so the destructor can cut it, since qApp outlives the window.
    m_conexaoFoco = connect(qApp, &QApplication::focusChanged, this,
                            [this](QWidget *antigo, QWidget *novo) { aoMudarFoco(antigo, novo); });

    // m_novoPaciente starts true, so a save before any row is opened carries no row reference and
    // inserts.
    btnGravar()->setEnabled(false);
    m_novoPaciente = true;
}

TFrmCadastroPaciente::~TFrmCadastroPaciente()
{
    // The children outlive this part of the window: nothing may reach it from them.
    disconnect(m_conexaoFoco);
    ui->GridPaciente->viewport()->removeEventFilter(this);
}

// Typed work counts as pending only while the entry page is showing.
bool TFrmCadastroPaciente::pendente() const { return naDigitacao() && m_editado; }

bool TFrmCadastroPaciente::naDigitacao() const { return ui->PagCentral->currentWidget() == ui->TabDigitacao; }

// --- Window life ---------------------------------------------------------------------

void TFrmCadastroPaciente::showEvent(QShowEvent *event)
{
    TFrmPadraoCadastro::showEvent(event);
    // Once: coming back from a lookup or a message must not reread the list.
    if (m_ativado)
        return;
    protegido([this] { RecarregarLista(); });
    MostrarAba(ui->TabPesquisa);
    HabilitarBotoes(true, false, true, true, true, true);
    m_ativado = true;
}

void TFrmCadastroPaciente::reject()
{
    // A close with pending work asks first; a No keeps the window open and the fields as typed.
    if (pendente() && !perguntarCancelar())
        return;
    m_editado = false;
    TFrmPadraoCadastro::reject();
}

bool TFrmCadastroPaciente::perguntarCancelar()
{
    const base::Message pergunta{QStringLiteral("AVISO"),
                                 QStringLiteral("DESEJA CANCELAR O CADASTRO?"),
                                 base::Icon::Question,
                                 base::Buttons::YesNo,
                                 false,
                                 true};
    // Only a Yes gives the work up; any other answer keeps it.
    return m_n.show(pergunta) == base::Answer::Yes;
}

void TFrmCadastroPaciente::MostrarAba(QWidget *pagina)
{
    QTabWidget *p = ui->PagCentral;
    QWidget *outra = pagina == ui->TabPesquisa ? ui->TabDigitacao : ui->TabPesquisa;
    // Hiding the page that holds the focus moves it: no field is being left.
    const bool antes = m_movendoFoco;
    m_movendoFoco = true;
    p->setTabVisible(p->indexOf(pagina), true);
    p->setCurrentWidget(pagina);
    // The target is shown and made current before the other tab is hidden, so hiding never falls
    // on the current page.
    p->setTabVisible(p->indexOf(outra), false);
    if (pagina == ui->TabPesquisa)
        ui->EdtPesquisa->setFocus(Qt::OtherFocusReason);
    else
        ui->EdtCPF->setFocus(Qt::OtherFocusReason);
    // The earlier value is restored rather than cleared, so a move nested inside focar leaves the
    // outer guard as it was.
    m_movendoFoco = antes;
}

// --- The list -------------------------------------------------------------------------

void TFrmCadastroPaciente::RecarregarLista()
{
    // The pending timer is stopped so the same search does not run again when it fires.
    m_pausa->stop();
    ++m_pesquisas;
    m_modelo->pesquisar(registry::ColunaDoItem(ui->CbSelecionar->currentText()), ui->EdtPesquisa->text().trimmed());
    ui->LbTotal->setText(QString::number(m_modelo->total()));
    // The first row is made current so that Enter or Excluir has a row to act on.
    if (m_modelo->rowCount() > 0)
        ui->GridPaciente->setCurrentIndex(m_modelo->index(0, 0));
}

void TFrmCadastroPaciente::CbSelecionarChange()
{
    protegido([this] { RecarregarLista(); });
    ui->EdtPesquisa->setFocus(Qt::OtherFocusReason);
}

void TFrmCadastroPaciente::ReabrirPesquisa()
{
    m_pausa->stop();
    {
        // Signals are blocked so that clearing the text and resetting the column neither start the
        // timer nor trigger a reread; the single reload follows.
        const QSignalBlocker texto(ui->EdtPesquisa);
        const QSignalBlocker item(ui->CbSelecionar);
        ui->EdtPesquisa->clear();
        ui->CbSelecionar->setCurrentIndex(0);
    }
    protegido([this] { RecarregarLista(); });
    // Excluir stays enabled only while the list has rows.
    btnExcluir()->setEnabled(m_modelo->rowCount() > 0);
}

int TFrmCadastroPaciente::linhaSelecionada() const
{
    const QModelIndex atual = ui->GridPaciente->currentIndex();
    // Falls back to row 0 when no row is current or the current one is past the rows read; callers
    // check rowCount, since row 0 may not exist either.
    return atual.isValid() && atual.row() < m_modelo->rowCount() ? atual.row() : 0;
}

bool TFrmCadastroPaciente::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->GridPaciente->viewport()) {
        // A double click off any row opens the selected row instead.
        const QModelIndex i = ui->GridPaciente->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        Alterar(i.isValid() ? i.row() : linhaSelecionada());
        // Returning true keeps the view from handling the double click itself.
        return true;
    }
    return TFrmPadraoCadastro::eventFilter(watched, event);
}

void TFrmCadastroPaciente::keyPressEvent(QKeyEvent *event)
{
    QWidget *foco = focusWidget();
    // F1 opens a lookup only in an enabled field that has one; any other F1 goes to the base
    // class.
    if (event->key() == Qt::Key_F1 && foco && foco->isEnabled()) {
        if (const auto it = m_consultas.constFind(foco); it != m_consultas.constEnd()) {
            (*it)();
            event->accept();
            return;
        }
    }
    // Enter on a row opens it, as a double click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && foco == ui->GridPaciente) {
        Alterar(linhaSelecionada());
        event->accept();
        return;
    }
    TFrmPadraoCadastro::keyPressEvent(event);
}

// --- Commands ---------------------------------------------------------------------------

void TFrmCadastroPaciente::BtnNovoClick()
{
    // The entry page is cleared and m_anterior emptied, so the next save has no previous row and
    // inserts.
    TFrmPadraoCadastro::BtnNovoClick();
    LimparCampos();
    m_anterior = {};
    m_novoPaciente = true;
    m_editado = false;
    MostrarAba(ui->TabDigitacao);
}

void TFrmCadastroPaciente::LimparCampos()
{
    // Every edit on the entry page loses its text and its red colour; the description labels are
    // cleared separately.
    for (QLineEdit *e : ui->TabDigitacao->findChildren<QLineEdit *>()) {
        e->clear();
        normal(e);
    }
    for (QLabel *l : {ui->PnlNacionalidadePaciente, ui->PnlRacaCor, ui->PnlEtniaPaciente, ui->PnlUF,
                      ui->PnlMunicipioPaciente, ui->PnlLogradouro})
        l->clear();
    ui->EdtEtniaPaciente->setEnabled(false);
}

void TFrmCadastroPaciente::Alterar(int linha)
{
    if (m_modelo->rowCount() == 0) {
        base::AlertarAtencao(m_n, QStringLiteral("NÃO EXISTE REGISTRO A SER ALTERADO!"));
        return;
    }
    // qBound keeps the row in 0..rowCount-1: with 10 rows read, a request for row 50 opens row 9.
    const registry::Paciente p = m_modelo->paciente(qBound(0, linha, m_modelo->rowCount() - 1));
    LimparCampos();
    // A failing description lookup shows its error, but the page still opens with whatever was
    // filled before it.
    protegido([&] { preencher(p); });
    // The row as loaded is kept; it goes to GravarPaciente with the edits and gives
    // pacienteDoFormulario its row reference.
    m_anterior = p;
    m_novoPaciente = false;
    m_editado = false;
    MostrarAba(ui->TabDigitacao);
    HabilitarBotoes(false, true, true, false, true, true);
}

void TFrmCadastroPaciente::preencher(const registry::Paciente &p)
{
    ui->EdtCNS->setText(p.cns.trimmed());
    ui->EdtCPF->setText(p.cpf.trimmed());
    ui->EdtNomePaciente->setText(p.nome.trimmed());
    ui->EdtSexo->setText(p.sexo.trimmed());
    ui->EdtDtNascimentoPaciente->setText(diaMesAno(digitos(p.dtNasc)));
    ui->EdtMaePaciente->setText(p.mae.trimmed());
    ui->EdtRespPaciente->setText(p.responsavel.trimmed());
    ui->edtBairro->setText(p.bairro.trimmed());
    ui->EdtEnderecoPaciente->setText(p.logradouro.trimmed());
    ui->EdtNumeroPaciente->setText(p.numero.trimmed());
    ui->EdtComplPaciente->setText(p.complemento.trimmed());
    ui->EdtTelCelPaciente->setText(p.telCel.trimmed());
    ui->EdtTelResPaciente->setText(p.telRes.trimmed());
    ui->EdtEmail->setText(p.email.trimmed());
    ui->EdtSituacaoRua->setText(p.situacaoRua.trimmed());

    // A blank code stays blank: padding it would store a code nobody chose.
    const QString nac = zeros(p.nacionalidade, 3);
    ui->EdtNacionalidadePaciente->setText(nac);
    ui->PnlNacionalidadePaciente->setText(nac.isEmpty() ? QString() : ObterDescricaoCdn31(m_c, nac));
    const QString raca = zeros(p.raca, 2);
    ui->EdtRacaCor->setText(raca);
    ui->PnlRacaCor->setText(raca.isEmpty() ? QString() : ObterDescricaoCdn54(m_c, raca));
    ui->EdtEtniaPaciente->setEnabled(false);
    // Ethnicity is filled and enabled only for the allowed nationality and race pair; otherwise it
    // stays empty and disabled even when the row holds one.
    if (nac == kNacionalidadeEtnia && raca == kRacaEtnia) {
        const QString etnia = zeros(p.etnia, 4);
        ui->EdtEtniaPaciente->setEnabled(true);
        ui->EdtEtniaPaciente->setText(etnia);
        ui->PnlEtniaPaciente->setText(etnia.isEmpty() ? QString() : ObterDescricaoCdn58(m_c, etnia));
    }

    const QString tipo = p.tipoLogradouro.trimmed();
    ui->edtLogradouro->setText(tipo);
    ui->PnlLogradouro->setText(tipo.isEmpty() ? QString() : ObterDescricaoTipoLogradouro(m_c, tipo));

    // The postal code shows only when the postal table knows it, with its state and municipality.
    const QString cepGravado = digitos(p.cep);
    const QString cep = cepGravado.isEmpty() ? QString() : ObterCepCadastrado(m_c, cepGravado).trimmed();
    ui->EdtCepPaciente->setText(cep);
    if (!cep.isEmpty()) {
        if (const std::optional<CepEncontrado> achado = LerCep(m_c, cep)) {
            ui->PnlUF->setText(achado->uf);
            // The label holds the code, a dash and the name; pacienteDoFormulario takes its first
            // six characters back as the ibge code.
            ui->PnlMunicipioPaciente->setText(achado->ibge + u'-' + ObterNomeMunicipio(m_c, achado->ibge.left(6)));
        }
    }
}

registry::Paciente TFrmCadastroPaciente::pacienteDoFormulario() const
{
    registry::Paciente p;
    // A new patient carries no row reference, so it is inserted; a change carries the reference of
    // the row that was opened.
    p.linha = m_novoPaciente ? QByteArray() : m_anterior.linha;
    p.cns = apar(ui->EdtCNS);
    p.cpf = apar(ui->EdtCPF);
    p.nome = apar(ui->EdtNomePaciente);
    p.sexo = apar(ui->EdtSexo);
    // Only a whole date is a date: a partial one counts as missing.
    p.dtNasc = anoMesDia(ui->EdtDtNascimentoPaciente);
    p.nacionalidade = apar(ui->EdtNacionalidadePaciente);
    p.raca = apar(ui->EdtRacaCor);
    p.etnia = apar(ui->EdtEtniaPaciente);
    // Only the CEP's digits are stored, and the ibge code comes from the municipality label, so it
    // is empty unless a postal code was found.
    p.cep = digitos(ui->EdtCepPaciente->text());
    p.ibge = ui->PnlMunicipioPaciente->text().trimmed().left(6);
    p.mae = apar(ui->EdtMaePaciente);
    p.responsavel = apar(ui->EdtRespPaciente);
    p.tipoLogradouro = apar(ui->edtLogradouro);
    p.logradouro = apar(ui->EdtEnderecoPaciente);
    p.numero = apar(ui->EdtNumeroPaciente);
    p.complemento = apar(ui->EdtComplPaciente);
    p.bairro = apar(ui->edtBairro);
    p.telCel = apar(ui->EdtTelCelPaciente);
    p.telRes = apar(ui->EdtTelResPaciente);
    p.email = apar(ui->EdtEmail);
    p.situacaoRua = apar(ui->EdtSituacaoRua);
    return p;
}

void TFrmCadastroPaciente::BtnGravarClick()
{
    TFrmPadraoCadastro::BtnGravarClick();
    const registry::Paciente p = pacienteDoFormulario();
    // Every missing required field is listed; faltas.ultimo picks the one that gets the focus
    // afterwards, and any other value leaves it on the CPF.
    const registry::Faltas faltas = registry::ValidarObrigatorios(p);
    if (!faltas.vazia()) {
        TFrmErros::Mostrar(faltas.linhas, this);
        QWidget *campo = ui->EdtCPF;
        switch (faltas.ultimo) {
        case registry::CampoPaciente::Cpf: campo = ui->EdtCPF; break;
        case registry::CampoPaciente::Nome: campo = ui->EdtNomePaciente; break;
        case registry::CampoPaciente::Sexo: campo = ui->EdtSexo; break;
        case registry::CampoPaciente::Nascimento: campo = ui->EdtDtNascimentoPaciente; break;
        }
        focar(campo);
        return;
    }
    base::Resultado r;
    try {
        r = registry::GravarPaciente(m_c, p, m_anterior);
    } catch (const db::DbError &e) {
        // A database error becomes a failed result with the error text under a fixed heading, so
        // it is reported by the same switch below.
        r.falhar(QStringLiteral("ERRO AO ATUALIZAR DADOS DO PACIENTE!") + u'\r' + e.text(),
                 registry::PacienteErroBanco);
    }
    if (r.concluido()) {
        // When the store gives no message of its own, the standard completion text is shown.
        base::Informar(m_n, r.mensagem.isEmpty() ? registry::kMsgConcluido : r.mensagem);
        m_editado = false;
        // A successful store opens a blank entry page for the next patient.
        BtnNovoClick();
        return;
    }
    // The entry page keeps what was typed, for a correction or another try.
    switch (r.motivo) {
    case registry::DocumentoApagado: base::MostrarMensagem(m_n, r.mensagem, QStringLiteral("AVISO"), 1); break;
    case registry::PacienteModificado:
        base::MostrarErro(m_n, r.mensagem);
        // For this failure the list is also reread, while the entry page keeps what was typed.
        protegido([this] { RecarregarLista(); });
        break;
    default: base::MostrarErro(m_n, r.mensagem); break;
    }
}

void TFrmCadastroPaciente::BtnCancelarClick()
{
    // On the search page, Cancelar acts as Localizar and resets the search.
    if (!naDigitacao()) {
        BtnLocalizarClick();
        return;
    }
    // With no CPF typed, Cancelar only puts the focus back in the CPF field, without asking.
    if (apar(ui->EdtCPF).isEmpty()) {
        focar(ui->EdtCPF);
        return;
    }
    if (perguntarCancelar())
        BtnNovoClick();
}

void TFrmCadastroPaciente::BtnLocalizarClick()
{
    // Leaving the entry page throws its fields away: typed work is given up only when the operator says so.
    if (pendente() && !perguntarCancelar())
        return;
    TFrmPadraoCadastro::BtnLocalizarClick();
    m_editado = false;
    // The search returns to the first column and an empty text, and the whole list is read again.
    ReabrirPesquisa();
    MostrarAba(ui->TabPesquisa);
}

void TFrmCadastroPaciente::BtnExcluirClick()
{
    if (m_modelo->rowCount() == 0) {
        base::AlertarAtencao(m_n, QStringLiteral("NÃO EXISTE REGISTRO PARA SER EXCLUÍDO!"));
        return;
    }
    // The selected row is used, or row 0 when none is current.
    const registry::Paciente p = m_modelo->paciente(linhaSelecionada());
    bool tentado = false;
    protegido([&] {
        // A patient with attendances is refused before the confirmation is asked.
        if (registry::PacienteTemAtendimento(m_c, p)) {
            base::AlertarAtencao(m_n, QStringLiteral("NÃO FOI POSSÍVEL EXCLUIR O REGISTRO!\r\n"
                                                     "EXISTE ATENDIMENTO PARA O PACIENTE!"));
            return;
        }
        if (!base::PerguntarAviso(m_n, QStringLiteral("CONFIRMA EXCLUSÃO?")))
            return;
        // Set only once a delete is really attempted, so a refusal or a No leaves the list and the
        // search as they were.
        tentado = true;
        const base::Resultado r = registry::ExcluirPaciente(m_c, p);
        if (r.concluido())
            return;
        if (r.motivo == registry::PacienteEmUso)
            base::AlertarAtencao(m_n, r.mensagem);
        else
            base::MostrarErro(m_n, r.mensagem);
    });
    if (!tentado)
        return;
    // The whole list again, whatever the outcome.
    m_pausa->stop();
    {
        // The text is cleared without starting the timer, but the column choice is kept, unlike in
        // ReabrirPesquisa.
        const QSignalBlocker texto(ui->EdtPesquisa);
        ui->EdtPesquisa->clear();
    }
    protegido([this] { RecarregarLista(); });
    btnExcluir()->setEnabled(m_modelo->rowCount() > 0);
}

bool TFrmCadastroPaciente::aceitarClique(QPushButton *botao)
{
    // Refuses one click on the button whose focus move a rule just blocked, then forgets it, so
    // the next click on that button works.
    if (m_botaoRecusado != botao)
        return true;
    m_botaoRecusado = nullptr;
    return false;
}

// --- Field rules --------------------------------------------------------------------------

void TFrmCadastroPaciente::RegistrarRegras()
{
    // With these flags, moving to Fechar or Gravar runs no check, so the operator can close, or
    // save and let the required-field check speak.
    const unsigned padrao = PulaFechar | PulaGravar;
    // The competence is read and trimmed each time a rule runs, not once here.
    auto movimento = [this] { return m_session.CompetenciaMovimento.trimmed(); };

    // Builds the rule that CPF and CNS share: the value is left-padded with zeros to n, an
    // all-zero value passes, and any non-zero code from validar marks the field red and warns.
    // E.g. a CPF typed as 123 becomes 00000000123 before it is checked.
    const auto documento = [this](QLineEdit *f, int n, const QString &mensagem, auto validar) {
        return [this, f, n, mensagem, validar] {
            normal(f);
            // Padded when short; a longer number is kept as typed, for the check to refuse.
            const QString t = apar(f);
            if (t.size() < n)
                f->setText(CompletarAEsquerda(t, n, QStringLiteral("0")));
            if (!soZeros(apar(f)) && validar(apar(f)) != 0) {
                erro(f);
                aviso(m_n, mensagem);
            }
        };
    };
    // CPF and CNS have no skip flags: they are checked whichever control takes the focus next.
    regra(ui->EdtCPF, 0,
          documento(ui->EdtCPF, 11, QStringLiteral("CPF DO PACIENTE INVÁLIDO!"),
                    [this](const QString &v) { return m_engine.Paciente.ValidarCpf(v); }));
    regra(ui->EdtCNS, 0,
          documento(ui->EdtCNS, 15, QStringLiteral("CNS DO PACIENTE INVÁLIDO!"),
                    [this](const QString &v) { return m_engine.Paciente.ValidarCns(v); }));

    regra(ui->EdtNomePaciente, padrao, [this] {
        QLineEdit *f = ui->EdtNomePaciente;
        normal(f);
        if (apar(f).isEmpty()) {
            erro(f);
            aviso(m_n, QStringLiteral("NOME DO PACIENTE NÃO PREENCHIDO!"));
            return;
        }
        // Special characters are removed only from a name that is not empty.
        f->setText(RemoverCaracteresEspeciais(f->text()));
    });
    regra(ui->EdtSexo, padrao, [this] {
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
    // This rule has no skip flags and never marks the field; it only fills the responsible person
    // when the date gives an age of 18 or more.
    regra(ui->EdtDtNascimentoPaciente, 0, [this] {
        // An adult's responsible person is, unless named, the patient.
        if (idadeHoje(ui->EdtDtNascimentoPaciente->text()) >= 18 && apar(ui->EdtRespPaciente).isEmpty())
            ui->EdtRespPaciente->setText(apar(ui->EdtNomePaciente));
    });
    // Nationality skips Fechar and Cancelar but not Gravar.
    regra(ui->EdtNacionalidadePaciente, PulaFechar | PulaCancelar, [this, movimento] {
        QLineEdit *f = ui->EdtNacionalidadePaciente;
        normal(f);
        const QString nac = zeros(apar(f), 3);
        f->setText(nac);
        // Whatever the answer, the rule ends here, so the description and ethnicity update only
        // for a value that passes.
        if (const int cod = m_engine.Paciente.ValidarNacionalidade(m_engine.referencias(), nac, movimento())) {
            perguntar(f, cod, 'P');
            return;
        }
        ui->PnlNacionalidadePaciente->setText(ObterDescricaoCdn31(m_c, nac));
        // Unlike race, nationality does not send the focus on to ethnicity when it opens.
        ajustarEtnia(false);
    });
    regra(ui->EdtRacaCor, padrao, [this, movimento] {
        QLineEdit *f = ui->EdtRacaCor;
        normal(f);
        // Only the first two characters count, padded: "5" becomes "05".
        const QString raca = zeros(apar(f).left(2), 2);
        f->setText(raca);
        if (const int cod = m_engine.Paciente.ValidarRacaCor(raca, movimento())) {
            perguntar(f, cod, 'W');
            return;
        }
        ui->PnlRacaCor->setText(ObterDescricaoCdn54(m_c, raca));
        ajustarEtnia(true);
    });
    regra(ui->EdtEtniaPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtEtniaPaciente;
        normal(f);
        f->setText(zeros(apar(f), 4));
        // Ethnicity is checked against the padded race and nationality fields as they stand.
        const int cod = m_engine.Paciente.ValidarEtnia(m_engine.referencias(), apar(f), zeros(apar(ui->EdtRacaCor), 2),
                                                       zeros(apar(ui->EdtNacionalidadePaciente), 3));
        if (cod != 0) {
            perguntar(f, cod, 'W');
            return;
        }
        ui->PnlEtniaPaciente->setText(apar(f).isEmpty() ? QString() : ObterDescricaoCdn58(m_c, apar(f)));
    });
    regra(ui->EdtCepPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtCepPaciente;
        normal(f);
        const QString cep = digitos(f->text());
        // A failing CEP check asks the operator but does not end the rule: the state and
        // municipality are still cleared and looked up.
        if (const int cod = m_engine.Paciente.ValidarCep(m_engine.referencias(), cep))
            perguntar(f, cod, 'P');
        // The state and municipality are the postal code's, or none.
        ui->PnlUF->clear();
        ui->PnlMunicipioPaciente->clear();
        if (cep.isEmpty())
            return;
        if (const std::optional<CepEncontrado> achado = LerCep(m_c, cep)) {
            ui->PnlUF->setText(achado->uf);
            ui->PnlMunicipioPaciente->setText(achado->ibge + u'-' + ObterMunicipio(m_c, achado->ibge.left(6)));
        }
    });
    regra(ui->EdtMaePaciente, padrao, [this] {
        QLineEdit *f = ui->EdtMaePaciente;
        normal(f);
        QString mae = f->text();
        const int cod = m_engine.Paciente.ValidarNomeMae(mae);  // cleans the name
        f->setText(mae);
        if (cod != 0)
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtRespPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtRespPaciente;
        normal(f);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        if (const int cod = m_engine.Paciente.ValidarNomeResponsavel(f->text()))
            perguntar(f, cod, 'P');
    });
    // Neighbourhood skips Fechar and Novo rather than Gravar.
    regra(ui->edtBairro, PulaFechar | PulaNovo, [this, movimento] {
        QLineEdit *f = ui->edtBairro;
        normal(f);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        if (const int cod = m_engine.Paciente.ValidarBairro(f->text(), movimento()))
            perguntar(f, cod, 'P');
    });
    regra(ui->edtLogradouro, padrao, [this] {
        QLineEdit *f = ui->edtLogradouro;
        normal(f);
        f->setText(zeros(apar(f), 3));
        // A failed check shows an error but goes on: an unknown type still gets its label emptied.
        if (const int cod = m_engine.Autorizacao.ValidarTipoLogradouro(m_engine.referencias(), apar(f)))
            perguntar(f, cod, 'E');
        const QString descricao = ObterDescricaoTipoLogradouro(m_c, zeros(apar(f), 3));
        ui->PnlLogradouro->setText(descricao);
        // A type with no description is replaced by 000.
        if (descricao.isEmpty())
            f->setText(QStringLiteral("000"));
    });
    regra(ui->EdtEnderecoPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtEnderecoPaciente;
        normal(f);
        f->setText(RemoverCaracteresEspeciais(f->text()));
        // The neighbourhood text is cleaned here as well.
        ui->edtBairro->setText(RemoverCaracteresEspeciais(ui->edtBairro->text()));
        if (const int cod = m_engine.Paciente.ValidarLogradouro(f->text()))
            perguntar(f, cod, 'P');
    });
    regra(ui->EdtNumeroPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtNumeroPaciente;
        normal(f);
        QString numero = f->text();
        const int cod = m_engine.Paciente.ValidarNumeroLogradouro(numero);  // cleans the number
        f->setText(numero);
        if (cod != 0)
            perguntar(f, cod, 'P');
    });
    // Complement shows a catalogue error directly, with no question, and leaves the focus where
    // the operator moved it.
    regra(ui->EdtComplPaciente, PulaFechar, [this] {
        QLineEdit *f = ui->EdtComplPaciente;
        normal(f);
        if (const int cod = m_engine.Paciente.ValidarComplemento(f->text())) {
            erro(f);
            m_engine.Menssagem.MsgCatalogoErro(m_n, cod, f->text(), 1);
        }
    });
    regra(ui->EdtTelCelPaciente, padrao, [this] {
        QLineEdit *f = ui->EdtTelCelPaciente;
        normal(f);
        if (const int cod = m_engine.Paciente.ValidarTelefones(f->text(), ui->EdtTelResPaciente->text())) {
            // On acceptance, the focus goes on to the home phone; otherwise perguntar has already
            // put it back in the mobile field.
            if (perguntar(f, cod, 'E', f->text() + u'\r'))
                focar(ui->EdtTelResPaciente);
        }
    });
    // Without a mobile phone, a contact phone is asked for; the e-mail is
    // checked only this way.
    const auto regraTelefone = [this] {
        // With a mobile phone there is nothing to ask; only the home field's red is cleared.
        if (!apar(ui->EdtTelCelPaciente).isEmpty()) {
            normal(ui->EdtTelResPaciente);
            return;
        }
        normal(ui->EdtTelCelPaciente);
        normal(ui->EdtTelResPaciente);
        const QString res = ui->EdtTelResPaciente->text();
        // The home phone is checked as the only number, in both positions.
        if (const int cod = m_engine.Paciente.ValidarTelefones(res, res)) {
            erro(ui->EdtTelCelPaciente);
            // The focus is chosen here instead: on to Situação de rua on acceptance, back to the
            // home phone otherwise.
            if (perguntar(ui->EdtTelResPaciente, cod, 'E', res + u'\r', false))
                focar(ui->EdtSituacaoRua);
            else
                focar(ui->EdtTelResPaciente);
        }
    };
    // Home phone and e-mail skip only Gravar.
    regra(ui->EdtTelResPaciente, PulaGravar, regraTelefone);
    regra(ui->EdtEmail, PulaGravar, regraTelefone);
    regra(ui->EdtSituacaoRua, padrao, [this] {
        QLineEdit *f = ui->EdtSituacaoRua;
        normal(f);
        if (const int cod = m_engine.Paciente.ValidarSituacaoRua(f->text()))
            perguntar(f, cod, 'P', f->text() + QStringLiteral("\rDESEJA CONTINUAR?"));
    });
}

void TFrmCadastroPaciente::ajustarEtnia(bool focarEtnia)
{
    // Same condition as in preencher: nationality padded to 3 equal to kNacionalidadeEtnia and
    // race padded to 2 equal to kRacaEtnia.
    const bool aberta = zeros(apar(ui->EdtNacionalidadePaciente), 3) == kNacionalidadeEtnia
                        && zeros(apar(ui->EdtRacaCor), 2) == kRacaEtnia;
    QLineEdit *e = ui->EdtEtniaPaciente;
    if (!aberta) {
        e->clear();
        ui->PnlEtniaPaciente->clear();
        normal(e);
    }
    e->setEnabled(aberta);
    // Only the race rule asks to focus the field once it opens.
    if (aberta && focarEtnia)
        focar(e);
}

void TFrmCadastroPaciente::RegistrarMudancas()
{
    auto vazio = [this](QLineEdit *e, std::function<void()> limpar) {
        connect(e, &QLineEdit::textChanged, this, [e, limpar] {
            // Clears when the text is blank, or, for a masked field, when no digits are left,
            // since the mask's literals alone count as empty.
            if (e->text().trimmed().isEmpty() || (digitos(e->text()).isEmpty() && !e->inputMask().isEmpty()))
                limpar();
        });
    };
    // Without a nationality or a race there is no ethnicity.
    const auto semEtnia = [this] {
        ui->EdtEtniaPaciente->clear();
        ui->PnlEtniaPaciente->clear();
        normal(ui->EdtEtniaPaciente);
        ui->EdtEtniaPaciente->setEnabled(false);
    };
    vazio(ui->EdtNacionalidadePaciente, [this, semEtnia] {
        ui->PnlNacionalidadePaciente->clear();
        semEtnia();
    });
    vazio(ui->EdtRacaCor, [this, semEtnia] {
        ui->PnlRacaCor->clear();
        semEtnia();
    });
    vazio(ui->EdtEtniaPaciente, [this] { ui->PnlEtniaPaciente->clear(); });
    vazio(ui->EdtCepPaciente, [this] {
        ui->PnlUF->clear();
        ui->PnlMunicipioPaciente->clear();
    });
    vazio(ui->edtLogradouro, [this] { ui->PnlLogradouro->clear(); });
}

void TFrmCadastroPaciente::regra(QWidget *campo, unsigned pulo, std::function<void()> executar)
{
    m_regras.insert(campo, Regra{pulo, std::move(executar)});
}

void TFrmCadastroPaciente::aoMudarFoco(QWidget *antigo, QWidget *novo)
{
    // A rule runs when the operator leaves a field for another control of
    // this window; never for a move a rule or the window makes itself.
    if (!m_ativado || m_emRegra || m_movendoFoco || !antigo || !novo)
        return;
    // Only moves inside this window count; a message box or lookup window taking the focus runs
    // nothing.
    if (antigo->window() != this || novo->window() != this)
        return;
    // Any earlier refused button is forgotten on each move within the window.
    m_botaoRecusado = nullptr;
    const auto it = m_regras.constFind(antigo);
    if (it == m_regras.constEnd())
        return;
    const unsigned pulo = it->pulo;
    // E.g. nationality carries PulaFechar|PulaCancelar, so leaving it for Cancelar runs nothing,
    // while leaving it for Gravar runs its check.
    if (((pulo & PulaFechar) && novo == btnFechar()) || ((pulo & PulaGravar) && novo == btnGravar())
        || ((pulo & PulaCancelar) && novo == btnCancelar()) || ((pulo & PulaNovo) && novo == btnNovo()))
        return;
    const auto executar = it->executar;
    // While a rule runs, the focus moves its messages and focar cause start no other rule.
    m_emRegra = true;
    protegido(executar);
    m_emRegra = false;
    // The click that was taking the focus to a button does nothing once the
    // check has kept it elsewhere.
    if (qobject_cast<QPushButton *>(novo) && QApplication::focusWidget() != novo)
        m_botaoRecusado = novo;
}

bool TFrmCadastroPaciente::perguntar(QLineEdit *campo, int codigo, char estilo, const QString &complemento,
                                     bool devolverFoco)
{
    erro(campo);
    // Without a complement, the message is the field's text, a line break and kDesejaContinuar; a
    // given complement, even an empty one, is used as is.
    const QString texto = complemento.isNull() ? campo->text() + u'\r' + kDesejaContinuar : complemento;
    const consistency::ClsMenssagem &m = m_engine.Menssagem;
    bool sim = false;
    // 'W' shows a warning, 'E' an error, and anything else a question; the catalogue call's answer
    // is returned.
    switch (estilo) {
    case 'W': sim = m.MsgCatalogoAviso(m_n, codigo, texto, 0); break;
    case 'E': sim = m.MsgCatalogoErro(m_n, codigo, texto, 0); break;
    default: sim = m.MsgCatalogoPergunta(m_n, codigo, texto, 0); break;
    }
    // A refusal puts the focus back in the field, unless the caller places it itself.
    if (!sim && devolverFoco)
        focar(campo);
    return sim;
}

void TFrmCadastroPaciente::focar(QWidget *w)
{
    if (!w)
        return;
    // The guard is saved and restored so this move starts no rule, even when it is nested.
    const bool antes = m_movendoFoco;
    m_movendoFoco = true;
    w->setFocus(Qt::OtherFocusReason);
    m_movendoFoco = antes;
}

void TFrmCadastroPaciente::normal(QWidget *w)
{
    // A default palette drops the red that erro set.
    w->setProperty("erro", false);
    w->setPalette(QPalette());
}

void TFrmCadastroPaciente::erro(QWidget *w)
{
    w->setProperty("erro", true);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(Qt::red));
    w->setPalette(p);
}

void TFrmCadastroPaciente::protegido(const std::function<void()> &trabalho)
{
    // Only db::DbError is caught; any other exception goes on to the caller.
    try {
        trabalho();
    } catch (const db::DbError &e) {
        base::MsgErro(m_n, e.text());
    }
}

// --- Lookups --------------------------------------------------------------------------------

void TFrmCadastroPaciente::localizar(int modo, QLineEdit *campo, QLabel *painel)
{
    // While a lookup is open, a second F1 or click is ignored, and so is a disabled field.
    if (m_localizarAberto || !campo->isEnabled())
        return;
    m_localizarAberto = true;
    protegido([&] {
        reference::ContextoConsulta contexto;
        // Both competences take the session's movement competence.
        contexto.competenciaMovimento = m_session.CompetenciaMovimento;
        contexto.competenciaRegistro = m_session.CompetenciaMovimento;
        TFrmLocalizar janela(m_c, m_n, this);
        janela.IniciarConsulta(modo, contexto);
        janela.exec();
        const QString codigo = janela.CodigoSelecionado();
        // Closing the lookup without a choice leaves the field and its label unchanged.
        if (codigo.isEmpty())
            return;
        campo->setText(codigo);
        painel->setText(janela.DescricaoSelecionada());
        normal(campo);
        // setText does not emit textEdited, so the chosen value is marked as typed work here.
        m_editado = true;
    });
    // Reset after protegido, so a database error does not leave lookups blocked.
    m_localizarAberto = false;
    // A plain move: the field the operator was in is checked as it is left.
    campo->setFocus(Qt::OtherFocusReason);
}

void TFrmCadastroPaciente::localizarEtnia()
{
    // The ethnicity lookup is refused unless the nationality and race pair allows it.
    if (zeros(apar(ui->EdtNacionalidadePaciente), 3) != kNacionalidadeEtnia
        || zeros(apar(ui->EdtRacaCor), 2) != kRacaEtnia) {
        base::MostrarMensagem(m_n, QStringLiteral("ETNIA VÁLIDA PARA NACIONALIDADE 10 E RAÇA/COR 05!"),
                              QStringLiteral("AVISO"), 1);
        return;
    }
    // The field is enabled first, because localizar ignores disabled fields.
    ui->EdtEtniaPaciente->setEnabled(true);
    localizar(5, ui->EdtEtniaPaciente, ui->PnlEtniaPaciente);
}
