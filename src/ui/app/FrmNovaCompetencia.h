#pragma once

#include <QDialog>
#include <memory>

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmNovaCompetencia;
}

// Advances the processing month by one, at most once per opening. Only
// "sair" closes it.
class TFrmNovaCompetencia : public QDialog {
    Q_OBJECT

public:
    TFrmNovaCompetencia(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmNovaCompetencia() override;

public slots:
    void reject() override {}

private:
    void GravarClick();

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmNovaCompetencia> ui;
};
