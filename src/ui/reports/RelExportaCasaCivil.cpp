/*
 * Runs the preliminary-extract window. Its two lists are filled once at construction from the
 * processing month. GerarArquivoClick asks for a folder through the replaceable m_pedirPasta,
 * builds the filter from the lists and writes the files through GerarPrevia. While it writes,
 * ocupar sets m_gerando, which disables both buttons, makes closeEvent and reject refuse to close,
 * and turns a second click into an immediate return. The processing-date label is refreshed
 * whenever the window is activated again.
 */
#include "ui/reports/RelExportaCasaCivil.h"
#include "ui_RelExportaCasaCivil.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/reports/PreliminaryExtract.h"
#include "ui/reports/FrmSalvarDestino.h"
#include "ui/widgets/CamposTexto.h"
#include "ui/widgets/ProgressoJanela.h"

#include <QCloseEvent>
#include <QDate>
#include <QLocale>

TRelExportaCasaCivil::TRelExportaCasaCivil(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TRelExportaCasaCivil>())
{
    ui->setupUi(this);
    ui->QUEX_ComboBox->setValidator(new ValidadorMaiusculas(ui->QUEX_ComboBox));
    ui->CMP_ComboBox->setValidator(new ValidadorMaiusculas(ui->CMP_ComboBox));
    mostrarData();

    // Built once: rebuilding them at each activation would undo what was
    // chosen or typed whenever a message box closes.
    ui->QUEX_ComboBox->addItem(reports::kTodos);
    ui->CMP_ComboBox->addItem(reports::kTodas);
    try {
        ui->QUEX_ComboBox->addItems(reports::EstabelecimentosDaPrevia(dm.connection(), session.CompetenciaMovimento));
        ui->CMP_ComboBox->addItems(reports::MesesDaPrevia(dm.connection(), session.CompetenciaMovimento));
    } catch (const db::DbError &e) {
        base::MsgErro(dm.notifier(), e.text());
    }
    ui->QUEX_ComboBox->setCurrentIndex(0);
    ui->CMP_ComboBox->setCurrentIndex(0);

    // This is the default folder prompt; definirPedirPasta may replace it, and an empty function
    // makes every click end without writing anything.
    m_pedirPasta = [this] { return TFrmSalvarDestino::Perguntar(this); };

    connect(ui->Visualizar_BitButton, &QPushButton::clicked, this, &TRelExportaCasaCivil::GerarArquivoClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TRelExportaCasaCivil::~TRelExportaCasaCivil() = default;

void TRelExportaCasaCivil::mostrarData()
{
    ui->LblDataProcessamento->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void TRelExportaCasaCivil::changeEvent(QEvent *e)
{
    // A window left open past midnight shows the new day when it comes back.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        mostrarData();
    QDialog::changeEvent(e);
}

void TRelExportaCasaCivil::GerarArquivoClick()
{
    if (m_gerando)
        return;
    std::optional<QString> pasta;
    if (m_pedirPasta)
        pasta = m_pedirPasta();
    if (!pasta)
        return;

    reports::FiltroPrevia f;
    f.movimento = m_session.CompetenciaMovimento;
    const QString quex = ui->QUEX_ComboBox->currentText().trimmed();
    if (quex != reports::kTodos)
        f.quex = quex;
    const QString competencia = ui->CMP_ComboBox->currentText().trimmed();
    if (competencia != reports::kTodas)
        f.competencia = competencia;
    const reports::FormatoArquivo formato =
        ui->RdbTexto->isChecked() ? reports::FormatoArquivo::Texto : reports::FormatoArquivo::Planilha;

    base::Notifier &n = m_dm.notifier();
    // The window is marked busy before any work starts, so a close or a second click during
    // GerarPrevia is refused. LblMensagem is repainted at once so it is on screen before the work
    // begins.
    ocupar(true);
    ui->LblMensagem->show();
    ui->LblMensagem->repaint();
    reports::ResultadoPrevia r;
    {
        // No gauge here; the progress keeps the window painted while it works.
        ProgressoJanela progresso(nullptr);
        // A database error becomes a failed result, so the same path below restores the buttons
        // and reports it.
        try {
            r = reports::GerarPrevia(m_dm.connection(), n, f, *pasta, formato, &progresso);
        } catch (const db::DbError &e) {
            r.falhar(e.text());
        }
    }
    ui->LblMensagem->hide();
    ocupar(false);

    // An empty refusal is the operator's own No to replacing files: nothing
    // more to say.
    if (r.falhou())
        base::MsgErro(n, r.mensagem);
    else if (!r.mensagem.isEmpty())
        base::MsgAviso(n, r.mensagem);
}

void TRelExportaCasaCivil::ocupar(bool ocupado)
{
    m_gerando = ocupado;
    ui->Visualizar_BitButton->setEnabled(!ocupado);
    ui->BtnFechar->setEnabled(!ocupado);
}

void TRelExportaCasaCivil::closeEvent(QCloseEvent *e)
{
    // The window stays while the files are being written.
    if (m_gerando) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TRelExportaCasaCivil::reject()
{
    if (!m_gerando)
        QDialog::reject();
}
