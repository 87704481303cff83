#pragma once

// The command table of quiral-cli: one row per command, one source file per
// subsystem. main() parses the common options, finds the row, checks its
// arguments, logs the operator in and checks the right, then runs it.

#include "core/base/Notifier.h"
#include "core/base/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace app {
class DmPrincipal;
struct Session;
}  // namespace app

namespace cli {

enum Exit { Done = 0, Refused = 1, Usage = 2, Failure = 3 };

QTextStream &out();
QTextStream &err();

// The one mapping of an outcome to the exit code: done 0, refused 1, failed 3.
int codigoSaida(const base::Resultado &r);

// What a command works with. The session is loaded and the operator logged
// in before a command that needs it runs.
struct Contexto {
    app::DmPrincipal &dm;
    app::Session &session;
    base::Notifier &notifier;
};

struct Comando {
    QString nome;
    QString uso;        // the arguments as the usage text shows them
    QStringList ajuda;  // the usage text's description, one line each
    // The menu item whose right the command needs; empty when every operator
    // has it. Ignored without login.
    QString itemMenu;
    bool login = true;  // false: runs before any connection, without an operator
    // false: runs on a schema that may not be current yet, so the session is not read.
    bool sessao = true;
    std::function<bool(const QStringList &args)> argumentosValidos;
    std::function<int(Contexto &, const QStringList &args)> executar;
    // When set, the menu item whose right is needed depends on the arguments
    // (it replaces itemMenu).
    std::function<QString(const QStringList &args)> itemMenuDosArgumentos = {};
    // Paints pages (the reports): runs under a GUI application, on the
    // offscreen platform when there is no display.
    bool pinta = false;
};

QList<Comando> ComandosApp();
QList<Comando> ComandosReference();
QList<Comando> ComandosConsistency();
QList<Comando> ComandosCapture();
QList<Comando> ComandosReports();
QList<Comando> ComandosBackup();
QList<Comando> ComandosExchange();

// A progress line on a terminal; nothing when stderr is a file or a pipe.
class CliProgress : public base::Progress {
public:
    CliProgress();
    ~CliProgress() override;
    void setTotal(qint64 total) override { m_total = total; }
    void setPosition(qint64 position) override;

private:
    const bool m_tty;
    qint64 m_total = 0;
};

}  // namespace cli
