#include "ui/reports/FrmRel_RelacaoAtendimentos.h"
#include "ui_FrmRel_RelacaoAtendimentos.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "ui/reports/ListasDeFiltro.h"
#include "ui/reports/Visualizacao.h"
#include "ui/widgets/CamposTexto.h"
#include "ui/widgets/ProgressoJanela.h"

#include <QCloseEvent>
#include <QFileDialog>

TFrmRel_RelacaoAtendimentos::TFrmRel_RelacaoAtendimentos(app::DmPrincipal &dm, const app::Session &session,
                                                         QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmRel_RelacaoAtendimentos>())
{
    ui->setupUi(this);
    const std::pair<QComboBox *, QString> listas[] = {
        {ui->QUEX_ComboBox, reports::kTodos},      {ui->Equipe_ComboBox, reports::kTodas},
        {ui->TP_Equipe_ComboBox, reports::kTodos}, {ui->CMP_ComboBox, reports::kTodas},
        {ui->Origem_ComboBox, reports::kTodos},    {ui->Destino_ComboBox, reports::kTodos},
    };
    // Each list gets a ValidadorMaiusculas for typed text and starts at its all-values word.
    for (const auto &[lista, inicial] : listas) {
        lista->setValidator(new ValidadorMaiusculas(lista));
        lista->setEditText(inicial);
    }

    // Built once: rebuilding it at each activation would undo the choice
    // whenever a message box closes.
    PreencherInstrumentos(ui->CbInstrumento, session);
    carregarCombos(QString());

    m_pedirArquivo = [this](reports::FormatoArquivo formato) {
        const bool texto = formato == reports::FormatoArquivo::Texto;
        QFileDialog dialogo(this);
        dialogo.setObjectName(QStringLiteral("SaveDialog1"));
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
        // The name filter and the default suffix follow the format; Qt adds the suffix when the
        // typed name has none, so "rel" becomes "rel.TXT".
        dialogo.setNameFilter(texto ? QStringLiteral("txt (*.txt)") : QStringLiteral("xlsx (*.xlsx)"));
        dialogo.setDefaultSuffix(texto ? QStringLiteral("TXT") : QStringLiteral("xlsx"));
        // Cancel, or an accept with no file, returns an empty path, which gravarArquivo takes as
        // nothing to do.
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return QString();
        return dialogo.selectedFiles().constFirst();
    };

    connect(ui->CbInstrumento, &QComboBox::currentIndexChanged, this,
            &TFrmRel_RelacaoAtendimentos::CbInstrumentoChange);
    // Choosing the spreadsheet output shows the progress area.
    connect(ui->RdbExcel, &QRadioButton::clicked, ui->Progresso, &QWidget::show);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmRel_RelacaoAtendimentos::ImprimirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmRel_RelacaoAtendimentos::~TFrmRel_RelacaoAtendimentos() = default;

void TFrmRel_RelacaoAtendimentos::CbInstrumentoChange()
{
    carregarCombos(reports::InstrumentoDoItem(ui->CbInstrumento->currentText()));
}

void TFrmRel_RelacaoAtendimentos::carregarCombos(const QString &instrumento)
{
    reports::ListasFiltro listas;
    try {
        listas = reports::ListasDaRelacao(m_dm.connection(), instrumento, m_session.CompetenciaMovimento);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
    MostrarListas(listasDaJanela(), listas, true);
}

ListasDaJanela TFrmRel_RelacaoAtendimentos::listasDaJanela() const
{
    return {ui->QUEX_ComboBox,      ui->CMP_ComboBox,    ui->Equipe_ComboBox,
            ui->TP_Equipe_ComboBox, ui->Origem_ComboBox, ui->Destino_ComboBox};
}

reports::FiltroAtendimentos TFrmRel_RelacaoAtendimentos::filtro(const QString &instrumento) const
{
    reports::FiltroAtendimentos f = FiltroDasListas(listasDaJanela(), instrumento, m_session.CompetenciaMovimento);
    // Index 0 leaves erro unset; index 1 asks for erro "N" and index 2 for "S".
    switch (ui->CmbRegistros->currentIndex()) {
    case 1: f.erro = QStringLiteral("N"); break;
    case 2: f.erro = QStringLiteral("S"); break;
    default: break;
    }
    return f;
}

void TFrmRel_RelacaoAtendimentos::ImprimirClick()
{
    // A click while a file is being written is dropped.
    if (m_gravando)
        return;
    base::Notifier &n = m_dm.notifier();
    const QString instrumento = reports::InstrumentoDoItem(ui->CbInstrumento->currentText());
    if (instrumento.isEmpty()) {
        base::MsgAviso(n, reports::kMsgInformeInstrumento);
        ui->CbInstrumento->setFocus();
        return;
    }
    const reports::FiltroAtendimentos f = filtro(instrumento);
    db::Connection &c = m_dm.connection();
    try {
        // The check runs for every output, so an empty filter never opens the file dialog.
        if (!reports::RelacaoTemLinhas(c, f)) {
            base::MsgAviso(n, reports::kMsgFiltroVazio);
            return;
        }
        if (ui->RdbPadrao->isChecked()) {
            const reports::Relatorio r =
                reports::RelatorioRelacao(reports::LerCabecalhoRelacao(c, m_session.CompetenciaMovimento), instrumento);
            VisualizarRelatorio(
                this, r, [&c, f]() -> std::unique_ptr<reports::FonteDeLinhas> { return reports::FonteRelacao(c, f); },
                n);
            return;
        }
    } catch (const db::DbError &e) {
        base::MsgErro(n, e.text());
        return;
    }
    // This line is reached only for the text or spreadsheet option and sits outside the try,
    // because gravarArquivo catches its own errors.
    gravarArquivo(f, ui->RdbTexto->isChecked() ? reports::FormatoArquivo::Texto : reports::FormatoArquivo::Planilha);
}

void TFrmRel_RelacaoAtendimentos::gravarArquivo(const reports::FiltroAtendimentos &f, reports::FormatoArquivo formato)
{
    // The file is asked for first: a cancelled dialog writes and says nothing.
    const QString arquivo = m_pedirArquivo ? m_pedirArquivo(formato) : QString();
    if (arquivo.isEmpty())
        return;
    // The window is marked busy before the progress starts, so Imprimir, Fechar, the close box and
    // Esc stay off until the result is known.
    ocupar(true);
    reports::ResultadoArquivo r;
    {
        ProgressoJanela progresso(ui->Progresso);
        progresso.zerar();
        try {
            r = reports::GravarRelacao(m_dm.connection(), f, formato, arquivo, &progresso);
        } catch (const db::DbError &e) {
            // A database error becomes a failed result and is reported the same way as a failure
            // that GravarRelacao returns.
            r.falhar(e.text());
        }
        if (r.concluido())
            progresso.completar();
    }
    ocupar(false);
    base::Notifier &n = m_dm.notifier();
    // A failure shows an error, a success with a message shows it as a warning, and a success with
    // no message says nothing.
    if (r.falhou())
        base::MsgErro(n, r.mensagem);
    else if (!r.mensagem.isEmpty())
        base::MsgAviso(n, r.mensagem);
}

void TFrmRel_RelacaoAtendimentos::ocupar(bool ocupado)
{
    m_gravando = ocupado;
    ui->BtnImprimir->setEnabled(!ocupado);
    ui->BtnFechar->setEnabled(!ocupado);
}

void TFrmRel_RelacaoAtendimentos::closeEvent(QCloseEvent *e)
{
    // The window stays while a file is being written.
    if (m_gravando) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFrmRel_RelacaoAtendimentos::reject()
{
    if (!m_gravando)
        QDialog::reject();
}
