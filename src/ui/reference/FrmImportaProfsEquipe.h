#pragma once

#include "ui/reference/FrmPadraoPesquisa.h"

#include <QStringList>

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmImportaProfsEquipe;
}

// Loads the members of the health teams, for every municipality or for a
// list the operator builds first. The list lives only in the window.
class TFrmImportaProfsEquipe : public TFrmPadraoPesquisa {
    Q_OBJECT

public:
    TFrmImportaProfsEquipe(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmImportaProfsEquipe() override;

    // The listed municipality codes, in the order they were added.
    QStringList municipios() const;
    // Whether the code is in the list.
    bool LocalizarIBGE(const QString &codigo) const;

protected:
    void BtnSelecionarClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BtnIncluirClick();
    // Chooses the municipality in the lookup window.
    void BtnCNSProfClick();
    void BtnExcluirClick();
    void EdtIBGEChange(const QString &texto);
    // The name of the typed municipality into PnlMunicipio; a code that
    // names none is reported and the field keeps the focus. False then.
    bool EdtIBGEExit();
    void SincronizarLista();

    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmImportaProfsEquipe> ui;
};
