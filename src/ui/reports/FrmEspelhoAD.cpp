#include "ui/reports/FrmEspelhoAD.h"
#include "ui_FrmEspelhoAD.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/reports/AttendanceMirror.h"
#include "ui/reports/Visualizacao.h"

namespace {

void preencher(QComboBox *lista, const QString &primeiro, const QStringList &itens)
{
    lista->clear();
    lista->addItem(primeiro);
    lista->addItems(itens);
    lista->setCurrentIndex(0);
}

// The list's text, empty for its TODOS / TODAS item.
QString valor(const QComboBox *lista)
{
    const QString texto = lista->currentText().trimmed();
    return texto == reports::kTodos || texto == reports::kTodas ? QString() : texto;
}

}  // namespace

TFrmEspelhoAD::TFrmEspelhoAD(app::DmPrincipal &dm, const app::Session &session, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_session(session), ui(std::make_unique<Ui::TFrmEspelhoAD>())
{
    ui->setupUi(this);
    // Built once: rebuilding it at each activation would undo the choice
    // whenever a message box closes.
    ui->CbInstrumento->addItem(reports::kItemSelecione);
    if (session.ServicoAdAtivo)
        ui->CbInstrumento->addItem(reports::kItemAd);
    if (session.ServicoPsiAtivo)
        ui->CbInstrumento->addItem(reports::kItemPsi);
    ui->CbInstrumento->setCurrentIndex(0);
    carregarCombos(QString());

    connect(ui->CbInstrumento, &QComboBox::currentIndexChanged, this, &TFrmEspelhoAD::CbInstrumentoChange);
    connect(ui->BtnImprimir, &QPushButton::clicked, this, &TFrmEspelhoAD::ImprimirClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TFrmEspelhoAD::~TFrmEspelhoAD() = default;

void TFrmEspelhoAD::CbInstrumentoChange()
{
    carregarCombos(reports::InstrumentoDoItem(ui->CbInstrumento->currentText()));
}

void TFrmEspelhoAD::carregarCombos(const QString &instrumento)
{
    reports::ListasFiltro listas;
    try {
        listas = reports::ListasDoEspelho(m_dm.connection(), instrumento, m_session.CompetenciaMovimento);
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
    }
    preencher(ui->QUEX_ComboBox, reports::kTodos, listas.estabelecimentos);
    preencher(ui->CMP_ComboBox, reports::kTodas, listas.competencias);
    preencher(ui->Equipe_ComboBox, reports::kTodas, listas.equipes);
    preencher(ui->TP_Equipe_ComboBox, reports::kTodos, listas.tiposEquipe);
    preencher(ui->Origem_ComboBox, reports::kTodos, listas.origens);
    preencher(ui->Destino_ComboBox, reports::kTodos, listas.destinos);
}

reports::FiltroAtendimentos TFrmEspelhoAD::filtro(const QString &instrumento) const
{
    reports::FiltroAtendimentos f;
    f.instrumento = instrumento;
    f.movimento = m_session.CompetenciaMovimento;
    f.quex = valor(ui->QUEX_ComboBox);
    f.competencia = valor(ui->CMP_ComboBox);
    f.equipe = valor(ui->Equipe_ComboBox);
    f.tipoEquipe = reports::CodigoDoItem(valor(ui->TP_Equipe_ComboBox));
    f.origem = reports::CodigoDoItem(valor(ui->Origem_ComboBox));
    f.destino = reports::CodigoDoItem(valor(ui->Destino_ComboBox));
    return f;
}

void TFrmEspelhoAD::ImprimirClick()
{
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
        std::unique_ptr<reports::LinhasEspelho> primeira = reports::FonteEspelho(c, f);
        if (!primeira->temLinhas()) {
            base::MsgAviso(n, reports::kMsgFiltroVazio);
            return;
        }
        // The rows already opened serve the first painting; a print from the
        // preview reads them again.
        VisualizarRelatorio(
            this, reports::RelatorioEspelho(instrumento),
            [&]() -> std::unique_ptr<reports::FonteDeLinhas> {
                if (primeira)
                    return std::move(primeira);
                return reports::FonteEspelho(c, f);
            },
            n);
    } catch (const db::DbError &e) {
        base::MsgErro(n, e.text());
    }
}
