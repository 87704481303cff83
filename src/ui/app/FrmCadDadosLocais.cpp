/*
 * Edits the manager's record. On the first show, carregar reads it with LerDadosGestor into the
 * fields, the state list and the municipal/state radios. "Gravar" builds a DadosGestor from the
 * same widgets and hands it to GravarDadosGestor. The window closes only when MostrarResultado
 * reports success; otherwise focus goes to the field the result names. Enter presses a focused
 * button and elsewhere moves to the next field.
 */
#include "ui/app/FrmCadDadosLocais.h"
#include "ui/widgets/MostrarResultado.h"
#include "ui_FrmCadDadosLocais.h"

#include "ui/widgets/CamposTexto.h"

#include "core/app/DataModule.h"
#include "core/app/Manager.h"
#include "core/db/Error.h"

#include <QKeyEvent>

TFrmCadDadosLocais::TFrmCadDadosLocais(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmCadDadosLocais>())
{
    ui->setupUi(this);
    ui->UF_ListBox->addItems(app::ListaEstados());
    ui->UF_ListBox->setCurrentIndex(0);
    // The CNPJ field is prepared in the same way as the IBGE field below, with 14 positions.
    PrepararCampoDigitos(ui->CNPJ_Edit, 14);
    // The IBGE code becomes part of file names later: six digits, nothing else.
    PrepararCampoDigitos(ui->EdtIBGE, 6);
    connect(ui->BtnGravar, &QPushButton::clicked, this, &TFrmCadDadosLocais::GravarClick);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCadDadosLocais::~TFrmCadDadosLocais() = default;

void TFrmCadDadosLocais::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag makes loading happen on the first show only, so showing the window again does not
    // overwrite what the operator has typed.
    if (!m_carregado) {
        m_carregado = true;
        carregar();
    }
}

void TFrmCadDadosLocais::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button is pressed; anywhere else Enter moves on.
        if (auto *botao = qobject_cast<QPushButton *>(focusWidget()))
            botao->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmCadDadosLocais::carregar()
{
    app::DadosGestor d;
    try {
        // On a database error the fields keep what the form set up and the first state stays
        // selected; the window remains open for typing.
        d = app::LerDadosGestor(m_dm.connection());
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return;
    }
    ui->Nome_Edit->setText(d.nome);
    ui->Sigla_Edit->setText(d.sigla);
    ui->CNPJ_Edit->setText(d.cnpj);
    ui->NMSecretaria_Edit->setText(d.secretaria);
    ui->EdtIBGE->setText(d.ibge);
    (d.tipo == QLatin1String("M") ? ui->RbMunicipal : ui->RbEstadual)->setChecked(true);
    int uf = 0;
    // An item matches when its first two characters equal d.uf. With no match, such as an empty
    // uf, index 0 is kept. GravarClick stores the same two characters back, so the value read and
    // the value saved agree.
    for (int i = 0; i < ui->UF_ListBox->count(); ++i) {
        if (ui->UF_ListBox->itemText(i).left(2) == d.uf) {
            uf = i;
            break;
        }
    }
    ui->UF_ListBox->setCurrentIndex(uf);
}

void TFrmCadDadosLocais::GravarClick()
{
    app::DadosGestor d;
    d.nome = ui->Nome_Edit->text();
    d.sigla = ui->Sigla_Edit->text();
    d.cnpj = ui->CNPJ_Edit->text();
    d.secretaria = ui->NMSecretaria_Edit->text();
    d.ibge = ui->EdtIBGE->text();
    d.uf = ui->UF_ListBox->currentText().left(2);
    // Only the municipal radio is read: when it is unchecked the record is saved as "E".
    d.tipo = ui->RbMunicipal->isChecked() ? QStringLiteral("M") : QStringLiteral("E");

    const app::ResultadoGestor r = app::GravarDadosGestor(m_dm.connection(), d);
    if (MostrarResultado(m_dm.notifier(), r)) {
        accept();
        return;
    }
    // The keys are the names a refusal can carry in r.campo. An unknown or empty name makes
    // value() return nullptr, and the focus stays where it was. A refusal on "Tipo" focuses the
    // municipal radio.
    const QHash<QString, QWidget *> campos = {
        {QStringLiteral("Nome"), ui->Nome_Edit},   {QStringLiteral("Sigla"), ui->Sigla_Edit},
        {QStringLiteral("CNPJ"), ui->CNPJ_Edit},   {QStringLiteral("Secretaria"), ui->NMSecretaria_Edit},
        {QStringLiteral("IBGE"), ui->EdtIBGE},     {QStringLiteral("UF"), ui->UF_ListBox},
        {QStringLiteral("Tipo"), ui->RbMunicipal},
    };
    if (QWidget *campo = campos.value(r.campo))
        campo->setFocus();
}
