#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmAlterarSenha;
}

// Collects a new password for the operator chosen in the operators window.
class TFrmAlterarSenha : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAlterarSenha(QWidget *parent = nullptr);
    ~TFrmAlterarSenha() override;

    QString novaSenha() const;

private:
    std::unique_ptr<Ui::TFrmAlterarSenha> ui;
};
