#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QFileDialog;

namespace Ui {
class TFrmImportarJAVU;
}
namespace app {
class DmPrincipal;
struct Session;
}  // namespace app
namespace exchange {
struct ArquivoEscolhido;
}

// Reads a production file written by this program (here or on another
// installation) into the processing month: the operator picks the file, sees
// its header, then imports it. The window keeps the last file chosen, so the
// same file can be imported again; the import itself refuses the records the
// database already holds and lists them beside the file.
class TFrmImportarJAVU : public QDialog {
    Q_OBJECT

public:
    TFrmImportarJAVU(app::DmPrincipal &dm, const app::Session &session, QWidget *parent = nullptr);
    ~TFrmImportarJAVU() override;

    // "Selecionar Arquivo": the open dialog, then the file's header in the labels.
    void Seleciona_Arquivo();
    // "Importar": the file chosen last into the processing month.
    void BtnImportarClick();

    // The file the import would read; empty until a file passes the choice.
    const QString &arquivoEscolhido() const { return m_arquivo; }

    // Who answers the open dialog (set up with its title, filter and starting
    // folder): the operator by default; the chosen path, or empty when cancelled.
    using Escolha = std::function<QString(QFileDialog &)>;
    void definirEscolha(Escolha escolha) { m_escolha = std::move(escolha); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    QString escolherArquivo();
    void mostrarCabecalho(const exchange::ArquivoEscolhido &escolhido);
    void ocupar(bool ocupado);

    app::DmPrincipal &m_dm;
    const app::Session &m_session;
    std::unique_ptr<Ui::TFrmImportarJAVU> ui;
    QString m_arquivo;
    bool m_importando = false;
    Escolha m_escolha;
};
