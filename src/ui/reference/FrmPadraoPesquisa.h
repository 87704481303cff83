#pragma once

#include "ui/widgets/ProgressoJanela.h"

#include "core/base/Notifier.h"
#include "core/reference/TeamImports.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Ui {
class TFrmPadraoPesquisa;
}

// Base of the search and import windows: the content sits above Panel1,
// which holds "Selecionar" and "Fechar". Escape closes the window; Enter is
// taken by the window itself and moves the focus on, as in the program's
// other data-entry windows.
class TFrmPadraoPesquisa : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPadraoPesquisa(QWidget *parent = nullptr);
    ~TFrmPadraoPesquisa() override;

public slots:
    // While an import is running the window stays: closing it asks whether
    // to stop the import instead.
    void reject() override;

protected:
    // Where a descendant puts its own form (it must not hold a layout yet).
    QWidget *areaPesquisa() const;
    QPushButton *btnSelecionar() const;
    QPushButton *btnFechar() const;

    // Captions "Importar" and "&Sair", no system menu, and the window's
    // caption taken from the descendant's form.
    void prepararImportacao();
    // Steps common to the imports before anything is read: a path, and the
    // operator's go-ahead for a long process.
    bool confirmarImportacao(base::Notifier &notifier, const QString &arquivo);
    // Opens the archive chooser from the path already typed; the choice goes to `campo`.
    void escolherArquivoZip(QLineEdit *campo);
    // Tells how the import ended: a file outside the months still accepted
    // as a plain warning, any other refusal or failure in the "ERRO" box.
    void mostrarImportacao(base::Notifier &notifier, const reference::ResultadoImportacao &r, const QString &sucesso,
                           const QString &tituloSucesso);
    // Runs one import with "Importar" off and the window held open; an
    // exception the import lets out becomes its result.
    // Questions during the import (stopping it) go to `notifier`.
    reference::ResultadoImportacao executarImportacao(base::Notifier &notifier,
                                                      const std::function<reference::ResultadoImportacao()> &importar);

    // For the import's progress: true once the operator chose to stop it.
    std::function<bool()> pedidoDeParada() const
    {
        return [this] { return m_pararImportacao; };
    }

    virtual void BtnSelecionarClick();
    // During an import: asks whether to stop it (nothing is kept).
    virtual void BtnFecharClick();

    void keyPressEvent(QKeyEvent *event) override;

    bool m_importando = false;
    bool m_pararImportacao = false;
    base::Notifier *m_notificador = nullptr;  // while an import runs

private:
    std::unique_ptr<Ui::TFrmPadraoPesquisa> ui;
};
