#pragma once

#include <QDialog>
#include <memory>

namespace app {
class DmPrincipal;
}

namespace Ui {
class TFrmCadDadosLocais;
}

// The manager's data: the body responsible for the information, its state,
// and the health secretariat that receives the production.
class TFrmCadDadosLocais : public QDialog {
    Q_OBJECT

public:
    explicit TFrmCadDadosLocais(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmCadDadosLocais() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void carregar();
    void GravarClick();

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmCadDadosLocais> ui;
    bool m_carregado = false;
};
