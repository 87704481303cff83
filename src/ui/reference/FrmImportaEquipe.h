#pragma once

#include "ui/reference/FrmPadraoPesquisa.h"

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmImportaEquipe;
}

// Loads the health teams of one competência from the monthly team archive.
class TFrmImportaEquipe : public TFrmPadraoPesquisa {
    Q_OBJECT

public:
    TFrmImportaEquipe(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmImportaEquipe() override;

protected:
    void BtnSelecionarClick() override;

private:
    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmImportaEquipe> ui;
};
