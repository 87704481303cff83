/*
 * Declares the own-password dialog. It keeps references to the data module and a read-only
 * session, so both must outlive it.
 */
#pragma once

#include <QDialog>
#include <memory>

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace Ui {
class TFrmNovaSenha;
}

// The logged-in operator changes the own password.
class TFrmNovaSenha : public QDialog {
    Q_OBJECT

public:
    TFrmNovaSenha(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmNovaSenha() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void GravarClick();

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmNovaSenha> ui;
};
