#pragma once

#include <QDialog>
#include <memory>

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmConfiguracoes;
}

// Switches the two instruments (home care, psychosocial care) on or off.
class TFrmConfiguracoes : public QDialog {
    Q_OBJECT

public:
    TFrmConfiguracoes(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmConfiguracoes() override;

signals:
    // The switches were saved; the main window shows or hides what depends on them.
    void configuracaoGravada(bool ad, bool psi);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void carregar();
    void BtnOkClick();

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmConfiguracoes> ui;
    bool m_carregado = false;
};
