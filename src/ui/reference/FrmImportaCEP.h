#pragma once

#include "ui/reference/FrmPadraoPesquisa.h"

namespace app {
class DmPrincipal;
}

namespace Ui {
class TFrmImportaCEP;
}

// Replaces the postal-code table with the "CEP.txt" of a ZIP archive.
class TFrmImportaCEP : public TFrmPadraoPesquisa {
    Q_OBJECT

public:
    TFrmImportaCEP(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmImportaCEP() override;

protected:
    void BtnSelecionarClick() override;

private:
    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmImportaCEP> ui;
};
