#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QFileSystemModel;

namespace Ui {
class TFrmSalvarDestino;
}

// Asks for the folder where files are to be written. "OK" and Esc confirm the
// folder shown; closing by the title bar cancels.
class TFrmSalvarDestino : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSalvarDestino(QWidget *parent = nullptr);
    ~TFrmSalvarDestino() override;

    // Makes the folder current in the tree.
    void definirPasta(const QString &pasta);
    QString pastaSelecionada() const { return m_pasta; }

    // The program-wide destination: the last folder confirmed here, the
    // operator's home folder until then. Each window starts from it.
    static QString PastaDestino();
    static void DefinirPastaDestino(const QString &pasta);

    // Shows the window modally: the folder confirmed, nullopt when cancelled.
    static std::optional<QString> Perguntar(QWidget *parent);

public slots:
    // Keeps the folder shown as the program-wide destination.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TFrmSalvarDestino> ui;
    QFileSystemModel *m_pastas = nullptr;
    QString m_pasta;
};
