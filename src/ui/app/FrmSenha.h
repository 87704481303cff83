#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

class QLineEdit;

namespace app {
class DmPrincipal;
}

namespace Ui {
class TFrmSenha;
}

// The login. No buttons: Enter moves between the two fields and checks the
// login once a password is typed. Only a passed check closes it with OK;
// Escape or closing it any other way is Cancel.
class TFrmSenha : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSenha(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmSenha() override;

    // The operator who logged in (trimmed, upper case); valid after OK.
    const QString &usuario() const { return m_usuario; }
    // The master operator logged in with its first password.
    bool senhaInicial() const { return m_senhaInicial; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void verificar();
    // Shuts both fields for `ms` milliseconds with a line counting down, then
    // gives the focus to `campo`.
    void esperar(int ms, QLineEdit *campo);
    void contarEspera();

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmSenha> ui;
    QString m_usuario;
    int m_falhas = 0;
    QTimer m_contagem;
    QElapsedTimer m_relogio;
    int m_espera = 0;
    QLineEdit *m_campoAposEspera = nullptr;
    bool m_senhaInicial = false;
};
