#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmConsistencia;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

// Runs the consistency check of the processing month, once per opening, and
// opens the error report when the run found errors.
class TFrmConsistencia : public QDialog {
    Q_OBJECT

public:
    TFrmConsistencia(app::DmPrincipal &dm, app::Session &session, QWidget *parent = nullptr);
    ~TFrmConsistencia() override;

    void ConsistirClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    app::DmPrincipal &m_dm;
    app::Session &m_session;
    std::unique_ptr<Ui::TFrmConsistencia> ui;
    bool m_executando = false;
};
