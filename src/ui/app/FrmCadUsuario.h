#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmCadUsuario;
}

// Collects a new operator's name and password; the operators window stores them.
class TFrmCadUsuario : public QDialog {
    Q_OBJECT

public:
    explicit TFrmCadUsuario(QWidget *parent = nullptr);
    ~TFrmCadUsuario() override;

    QString usuario() const;
    QString senha() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TFrmCadUsuario> ui;
};
