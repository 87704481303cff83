/*
 * Runs the login dialog. Enter moves from field to field, and once a password is typed verificar
 * checks the name and password against the database. A pass stores the normalised operator and
 * whether the master operator used its first password, then accepts. A failure shows the reason,
 * clears the password and may lock both fields for a time. The lock is timed by m_relogio while
 * m_contagem ticks every 100 ms into contarEspera, which redraws the countdown and, at zero,
 * reopens the fields and focuses the one verificar chose. m_falhas counts failures in a row and
 * goes back to zero only on a pass.
 */
#include "ui/app/FrmSenha.h"
#include "ui_FrmSenha.h"

#include "ui/widgets/CamposTexto.h"

#include "core/app/DataModule.h"
#include "core/app/Operators.h"
#include "core/db/Error.h"

#include <QKeyEvent>

TFrmSenha::TFrmSenha(app::DmPrincipal &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TFrmSenha>())
{
    ui->setupUi(this);
    ui->Version->setText(QStringLiteral("VERSÃO: ") + app::kVersaoPrograma);
    PrepararCampoMaiusculo(ui->USERNAME, 15);
    PrepararCampoMaiusculo(ui->PASSWORD, 6, true);
    m_contagem.setInterval(100);
    connect(&m_contagem, &QTimer::timeout, this, &TFrmSenha::contarEspera);
}

TFrmSenha::~TFrmSenha() = default;

void TFrmSenha::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing clears both fields, so a reopened dialog never shows the previous attempt.
    ui->USERNAME->clear();
    ui->PASSWORD->clear();
    ui->USERNAME->setFocus();
}

void TFrmSenha::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focus moves first, so Enter on the name goes to the password. The check runs
        // whenever a password is present, even when Enter was pressed on the name field.
        focusNextChild();
        if (!ui->PASSWORD->text().isEmpty())
            verificar();
        return;
    case Qt::Key_Escape:
        ui->PASSWORD->setFocus();
        reject();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

void TFrmSenha::verificar()
{
    app::ResultadoLogin r;
    try {
        // A database error shows its text and leaves the dialog open without counting a failure or
        // locking the fields.
        r = app::VerificarLogin(m_dm.connection(), ui->USERNAME->text(), ui->PASSWORD->text());
    } catch (const db::DbError &e) {
        base::MsgErro(m_dm.notifier(), e.text());
        return;
    }
    if (r == app::ResultadoLogin::Ok) {
        m_falhas = 0;
        m_usuario = app::NormalizarUsuario(ui->USERNAME->text());
        // Read from the typed password before accept, since showEvent clears the fields on the
        // next showing.
        m_senhaInicial = app::UsaSenhaInicialDoMestre(m_usuario, ui->PASSWORD->text());
        ui->MS1->clear();
        accept();
        return;
    }

    ui->MS1->setText(app::TextoLogin(r));
    // Nothing typed before a failure is sent again: the password goes, and the
    // field to mend takes the focus (the name, all selected, when it is unknown).
    ui->PASSWORD->clear();
    QLineEdit *campo = ui->PASSWORD;
    if (r == app::ResultadoLogin::UsuarioNaoCadastrado) {
        campo = ui->USERNAME;
        ui->USERNAME->selectAll();
    }
    // Each failure in a row shuts the fields a little longer, and the wait
    // kept for the operator (from any program) counts too.
    int atraso = app::AtrasoAposFalhas(++m_falhas);
    try {
        atraso = qMax(atraso, app::EsperaDeLogin(m_dm.connection(), ui->USERNAME->text()));
    } catch (const db::DbError &) {
    }
    // A zero or negative delay skips the lock and focuses the chosen field at once.
    if (atraso <= 0) {
        campo->setFocus();
        return;
    }
    esperar(atraso, campo);
}

void TFrmSenha::esperar(int ms, QLineEdit *campo)
{
    // The window keeps painting meanwhile, so the wait runs on a timer.
    ui->USERNAME->setEnabled(false);
    ui->PASSWORD->setEnabled(false);
    m_espera = ms;
    m_campoAposEspera = campo;
    m_relogio.start();
    ui->LblEspera->setVisible(true);
    // Called once before the timer starts, so the countdown line is filled before the first 100 ms
    // tick.
    contarEspera();
    m_contagem.start();
}

void TFrmSenha::contarEspera()
{
    const qint64 resta = m_espera - m_relogio.elapsed();
    if (resta > 0) {
        // Rounds up to whole seconds: 2500 ms left shows "3 segundos", and 1 to 1000 ms left shows
        // "1 segundo" without the plural ending.
        const qint64 segundos = (resta + 999) / 1000;
        ui->LblEspera->setText(QStringLiteral("Aguarde %1 segundo%2 para tentar de novo.")
                                   .arg(segundos)
                                   .arg(segundos > 1 ? QStringLiteral("s") : QString()));
        return;
    }
    // Time is up: ticking stops, the line is hidden and both fields take input again.
    m_contagem.stop();
    ui->LblEspera->clear();
    ui->LblEspera->setVisible(false);
    ui->USERNAME->setEnabled(true);
    ui->PASSWORD->setEnabled(true);
    if (m_campoAposEspera)
        m_campoAposEspera->setFocus();
}
