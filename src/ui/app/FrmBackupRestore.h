#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QFileDialog;

namespace Ui {
class TFrmBackupRestore;
}
namespace app {
class DmPrincipal;
}

// Backup of the database into a file, and its restore from one; the engine's
// lines go to the log while a service runs, and Cancelar stops it.
class TFrmBackupRestore : public QDialog {
    Q_OBJECT

public:
    explicit TFrmBackupRestore(app::DmPrincipal &dm, QWidget *parent = nullptr);
    ~TFrmBackupRestore() override;

    // The export offers a backup only: restore off.
    void permitirRestauracao(bool permitir);
    // Whether a restore replaced the database while the window was open.
    bool restaurou() const { return m_restaurou; }

    void btnBackupClick();
    void btnRestaureClick();
    // Asks the running service to stop; its temporary files go.
    void btnCancelarClick();

    // Who answers the save and open dialogs (set up with their titles,
    // filters and folder): the operator by default; the chosen path, or
    // empty when cancelled.
    using Escolha = std::function<QString(QFileDialog &)>;
    void definirEscolha(Escolha escolha) { m_escolha = std::move(escolha); }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void ocupar(bool ocupado);
    // The save (backup) or open (restore) dialog, as set up for the operator.
    QString escolherArquivo(bool salvar);

    app::DmPrincipal &m_dm;
    std::unique_ptr<Ui::TFrmBackupRestore> ui;
    bool m_ocupado = false;
    bool m_cancelar = false;
    bool m_restaurou = false;
    bool m_restauracaoPermitida = true;
    Escolha m_escolha;
};
